// Pictures turned and flipped, read back from the server: right-angle turns and flips
// pixel-exact, a turn by 30° within a tolerance, and a transparent hole showing what was below.
// Runs at 35 pixels a centimetre; the NoRender run has a server without XRender, where the
// toolkit samples the picture itself.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "PictureFiles.h"
#include "WindowTesting.h"

namespace {

const ScratchFolder Scratch("/tmp/quillby-turning-XXXXXX");
std::string Folder() {
    return Scratch.Path;
}

// 21 × 13 pixels, a different colour at each, with a transparent 5 × 3 hole at (4, 2).
const int Width = 21;
const int Height = 13;
Rgba Holed(int x, int y) {
    if (x >= 4 && x < 9 && y >= 2 && y < 5) {
        return {0, 0, 0, 0};
    }
    return {static_cast<unsigned int>(x * 12), static_cast<unsigned int>(y * 19),
            static_cast<unsigned int>((x * 7 + y * 3) % 256), 255};
}

unsigned long PixelOf(const Rgba& colour) {
    return (static_cast<unsigned long>(colour.Red) << 16) | (colour.Green << 8) | colour.Blue;
}

// A window 10 cm × 8 cm drawn blue, with the picture loaded.
class TurnedPicture : public OpenWindowTest {
protected:
    TurnedPicture() : OpenWindowTest("Turning", 10.0f, 8.0f, Position(1.0f, 1.0f)) {}
    void SetUp() override {
        ASSERT_TRUE(WritePngRgba(Path, Width, Height, Holed));
        OpenWindowTest::SetUp();
        if (!HasFatalFailure()) {
            Canvas.Clear(Blue);
        }
    }
    const std::string Path = Folder() + "/holed.png";
};

// Where a box's pixel (x, y) of the given size takes the picture's pixel from.
struct ExactCase {
    const char* name;
    std::function<void(SimpleWindow&, const Picture&)> draw;
    int boxWidth;
    int boxHeight;
    std::function<std::pair<int, int>(int x, int y)> source;
};

TEST_F(TurnedPicture, right_angle_turns_and_flips_move_whole_pixels) {
    const Picture picture(Path);
    ASSERT_TRUE(picture.IsLoaded());
    const Position centre(5.0f, 4.0f);
    const ExactCase cases[] = {
        {"90 degrees",
         [&](SimpleWindow& w, const Picture& p) { w.DrawPictureRotated(p, centre, 90); }, Height,
         Width, [](int x, int y) { return std::make_pair(y, Height - 1 - x); }},
        {"-270 degrees",
         [&](SimpleWindow& w, const Picture& p) { w.DrawPictureRotated(p, centre, -270); }, Height,
         Width, [](int x, int y) { return std::make_pair(y, Height - 1 - x); }},
        {"180 degrees",
         [&](SimpleWindow& w, const Picture& p) { w.DrawPictureRotated(p, centre, 180); }, Width,
         Height, [](int x, int y) { return std::make_pair(Width - 1 - x, Height - 1 - y); }},
        {"270 degrees",
         [&](SimpleWindow& w, const Picture& p) { w.DrawPictureRotated(p, centre, 270); }, Height,
         Width, [](int x, int y) { return std::make_pair(Width - 1 - y, x); }},
        {"0 degrees",
         [&](SimpleWindow& w, const Picture& p) { w.DrawPictureRotated(p, centre, 720); }, Width,
         Height, [](int x, int y) { return std::make_pair(x, y); }},
        {"mirrored",
         [&](SimpleWindow& w, const Picture& p) {
             w.DrawPictureFlipped(p, Position(4.0f, 3.0f), true, false);
         },
         Width, Height, [](int x, int y) { return std::make_pair(Width - 1 - x, y); }},
        {"upside down",
         [&](SimpleWindow& w, const Picture& p) {
             w.DrawPictureFlipped(p, Position(4.0f, 3.0f), false, true);
         },
         Width, Height, [](int x, int y) { return std::make_pair(x, Height - 1 - y); }},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas.Clear(Blue);
        c.draw(Canvas, picture);
        const Image drawn = Drawn();
        // Turned about the centre's pixel; flipped from the corner at (4 cm, 3 cm).
        const bool flipped = std::string(c.name).find("degrees") == std::string::npos;
        const int left = flipped ? 140 : 175 - c.boxWidth / 2;
        const int top = flipped ? 105 : 140 - c.boxHeight / 2;
        int wrong = 0;
        for (int y = -1; y <= c.boxHeight; ++y) {
            for (int x = -1; x <= c.boxWidth; ++x) {
                unsigned long expected = ColorTable[Blue];
                if (x >= 0 && y >= 0 && x < c.boxWidth && y < c.boxHeight) {
                    const auto [sx, sy] = c.source(x, y);
                    const Rgba colour = Holed(sx, sy);
                    expected = colour.Alpha == 0 ? ColorTable[Blue] : PixelOf(colour);
                }
                wrong += drawn.At(left + x, top + y) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TurnedPicture, a_turned_picture_past_the_windows_left_edge_keeps_what_lies_inside) {
    const Picture picture(Path);
    // Turned by 90 degrees about (3 pixels, 140 pixels): its box of 13 x 21 begins 3 pixels
    // left of the window.
    Canvas.DrawPictureRotated(picture, Position(3.0f / 35, 4.0f), 90);
    const Image drawn = Drawn();
    int wrong = 0;
    for (int y = 0; y < Width; ++y) {
        for (int x = 3; x < Height; ++x) {
            const Rgba colour = Holed(y, Height - 1 - x);
            const unsigned long expected = colour.Alpha == 0 ? ColorTable[Blue] : PixelOf(colour);
            wrong += drawn.At(x - 3, 140 - Width / 2 + y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TurnedPicture, a_turn_by_thirty_degrees_covers_the_turned_box_and_no_more) {
    const std::string path = Folder() + "/solid.png";
    ASSERT_TRUE(WritePngRgba(path, 60, 30, [](int, int) { return Rgba{255, 0, 0, 255}; }));
    const Picture solid(path);
    Canvas.DrawPictureRotated(solid, Position(5.0f, 4.0f), 30);
    const Image drawn = Drawn();
    // Pure red inside the turned rectangle, blue outside, and the edge's pixels blended.
    int red = 0;
    int wrongInside = 0;
    int wrongOutside = 0;
    const double cosine = std::cos(M_PI / 6);
    const double sine = std::sin(M_PI / 6);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const double dx = x + 0.5 - 175;
            const double dy = y + 0.5 - 140;
            // Back into the picture's frame: turned back by 30 degrees.
            const double u = cosine * dx + sine * dy;
            const double v = -sine * dx + cosine * dy;
            const bool inside = std::fabs(u) < 29 && std::fabs(v) < 14;
            const bool outside = std::fabs(u) > 31 || std::fabs(v) > 16;
            const unsigned long pixel = drawn.At(x, y);
            red += pixel == 0xFF0000 ? 1 : 0;
            wrongInside += inside && pixel != 0xFF0000 ? 1 : 0;
            wrongOutside += outside && pixel != ColorTable[Blue] ? 1 : 0;
        }
    }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_NEAR(red, 60 * 30, 2 * (60 + 30));
}

TEST_F(TurnedPicture, a_picture_that_did_not_load_draws_nothing) {
    const Picture none(Folder() + "/missing.png");
    FlushToolkit();
    const unsigned long before = NextRequestSerial();
    Canvas.DrawPictureRotated(none, Position(5.0f, 4.0f), 45);
    Canvas.DrawPictureFlipped(none, Position(5.0f, 4.0f), true, true);
    EXPECT_EQ(NextRequestSerial(), before);
}

} // namespace
