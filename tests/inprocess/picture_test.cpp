// Pictures from files, read back from the server: reference pictures of every PNG kind and
// JPEG are written by the test, drawn, and compared pixel by pixel with what they hold; bad
// files load as nothing and say why. Runs at 35 pixels a centimetre (a 1024-pixel screen);
// the NoRender cases run on a server without XRender, where the toolkit blends by itself.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PictureFiles.h"
#include "WindowTesting.h"

namespace {

// A folder of the test's own for the files it writes.
const ScratchFolder Scratch("/tmp/quillby-pictures-XXXXXX");
std::string Folder() {
    return Scratch.Path;
}

std::string InFolder(const std::string& name) {
    return Folder() + "/" + name;
}

// A picture written before the display opens, and loaded then too.
std::string EarlyFile() {
    const std::string path = InFolder("early.png");
    WritePngRgba(path, 4, 4, [](int, int) { return Rgba{0, 0, 255, 255}; });
    return path;
}
// Globals of one file are initialised in the order they are defined. Scratch must therefore stay
// above this line, as EarlyFile writes into its folder, and the two sizes must stay below it.
Picture Early(EarlyFile());
// Its size asked then, before there is a scale to give centimetres by.
const float EarlyWidth = Early.GetWidth();
const float EarlyHeight = Early.GetHeight();

// Xvfb's 24-bit TrueColor pixel of a colour.
unsigned long PixelOf(unsigned int red, unsigned int green, unsigned int blue) {
    // For example (255, 0, 128) gives 0xFF0080. This layout and the three functions that take it
    // apart hold on the 24-bit screen; the 16-bit case goes by the visual's masks instead.
    return (static_cast<unsigned long>(red) << 16) | (green << 8) | blue;
}

unsigned int RedOf(unsigned long pixel) {
    return (pixel >> 16) & 0xFF;
}
unsigned int GreenOf(unsigned long pixel) {
    return (pixel >> 8) & 0xFF;
}
unsigned int BlueOf(unsigned long pixel) {
    return pixel & 0xFF;
}

// A picture with a different colour at every pixel.
Rgba Gradient(int x, int y) {
    // Pixel (3, 2) gives (36, 40, 27). Red moves by 12 along a row and green by 20 down a column,
    // modulo 256, so a picture shifted by a single pixel no longer matches. Red is always a
    // multiple of 4, so no pixel is ever white.
    return {static_cast<unsigned int>(x * 12 % 256), static_cast<unsigned int>(y * 20 % 256),
            static_cast<unsigned int>((x * 7 + y * 3) % 256), 255};
}

// The exact blend of a colour of this alpha over another, channel by channel.
double Blend(unsigned int over, unsigned int alpha, unsigned int under) {
    // Kept as a double without rounding, so that a test's tolerance is measured from the true
    // value. Colour 0 at alpha 64 over 255 gives 255 × 191 / 255 = 191.
    return (over * alpha + under * (255.0 - alpha)) / 255.0;
}

// An open window 10 cm × 8 cm at (1 cm, 1 cm), white, and the means to read it and its copy.
class PictureWindow : public OpenWindowTest {
protected:
    // At 35 pixels a centimetre the window is 350 × 280 pixels, the numbers that the tests below
    // count with.
    PictureWindow() : OpenWindowTest("Pictures", 10.0f, 8.0f, Position(1.0f, 1.0f)) {}
    // How many pixels of the w × h area at (x, y) of the image differ from expected(x, y),
    // given in the area's coordinates.
    template <typename Expected>
    int Wrong(const Image& image, int left, int top, int width, int height, Expected expected) {
        // Counts the differences instead of expecting equality at each pixel, so a picture that is
        // wrong throughout gives one failure and not thousands.
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                wrong += image.At(left + x, top + y) != expected(x, y) ? 1 : 0;
            }
        }
        return wrong;
    }
    const unsigned long WhiteValue = ColorTable[White];
};

TEST_F(PictureWindow, an_opaque_picture_is_drawn_pixel_for_pixel_at_its_natural_size) {
    const std::string path = InFolder("opaque.png");
    ASSERT_TRUE(WritePngRgba(path, 21, 13, Gradient));
    const Picture picture(path);
    ASSERT_TRUE(picture.IsLoaded());
    EXPECT_FLOAT_EQ(picture.GetWidth(), 21.0f / 35.0f);
    EXPECT_FLOAT_EQ(picture.GetHeight(), 13.0f / 35.0f);
    // One and two centimetres are 35 and 70 pixels, the corner checked below.
    Canvas.DrawPicture(picture, Position(1.0f, 2.0f));
    const Image image = Drawn();
    EXPECT_EQ(Wrong(image, 35, 70, 21, 13,
                    [](int x, int y) {
                        const Rgba c = Gradient(x, y);
                        return PixelOf(c.Red, c.Green, c.Blue);
                    }),
              0);
    // All pixels outside the 21 × 13 picture must still be white: 98,000 - 273 = 97,727. The count
    // is exact because Gradient never gives white itself.
    EXPECT_EQ(image.Count(WhiteValue), 350 * 280 - 21 * 13);
}

TEST_F(PictureWindow, a_transparent_hole_shows_what_was_drawn_beneath) {
    const std::string path = InFolder("hole.png");
    const auto ring = [](int x, int y) {
        const bool hole = x >= 5 && x < 15 && y >= 5 && y < 15;
        // The hole's pixels carry green at alpha 0. Were the alpha ignored, green would show there
        // instead of the red beneath.
        return hole ? Rgba{0, 255, 0, 0} : Rgba{0, 0, 255, 255};
    };
    ASSERT_TRUE(WritePngRgba(path, 20, 20, ring));
    Canvas.RenderRectangle(Position(0.0f, 0.0f), Position(3.0f, 3.0f), Red, false);
    Canvas.DrawPicture(Picture(path), Position(1.0f, 1.0f));
    const Image image = Drawn();
    EXPECT_EQ(Wrong(image, 35, 35, 20, 20,
                    [&](int x, int y) {
                        return ring(x, y).Alpha == 0 ? ColorTable[Red] : ColorTable[Blue];
                    }),
              0);
}

TEST_F(PictureWindow, half_transparent_pixels_blend_within_one_step_of_the_exact_blend) {
    const unsigned int alphas[] = {1, 64, 128, 200, 254};
    const std::string path = InFolder("half.png");
    // Five columns of alphas, each of four colours down the rows.
    const Rgba colours[] = {{0, 0, 255, 0}, {255, 0, 0, 0}, {10, 100, 200, 0}, {255, 255, 255, 0}};
    const auto source = [&](int x, int y) {
        // Each colour fills four rows and each alpha four columns, 16 × 20 pixels in all. The zero
        // alphas in the table are placeholders replaced on the next line.
        Rgba c = colours[y / 4];
        c.Alpha = alphas[x / 4];
        return c;
    };
    ASSERT_TRUE(WritePngRgba(path, 20, 16, source));
    // Under a yellow ground (255, 255, 0), and a white one.
    Canvas.RenderRectangle(Position(0.0f, 0.0f), Position(10.0f, 1.5f), Yellow, false);
    const Picture picture(path);
    Canvas.DrawPicture(picture, Position(1.0f, 1.0f));
    Canvas.DrawPicture(picture, Position(1.0f, 3.0f));
    const Image image = Drawn();
    for (const int top : {35, 105}) {
        // The ground is read from the image at column 5, left of the picture, so the expected
        // blend starts from what is really on the screen.
        const unsigned long under = image.At(5, top);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 20; ++x) {
                const Rgba c = source(x, y);
                const unsigned long shown = image.At(35 + x, top + y);
                // One step of tolerance allows a blend to round either way. Blue at alpha 64 over
                // yellow should give about (191, 191, 64).
                EXPECT_NEAR(RedOf(shown), Blend(c.Red, c.Alpha, RedOf(under)), 1.0)
                    << x << "," << y;
                EXPECT_NEAR(GreenOf(shown), Blend(c.Green, c.Alpha, GreenOf(under)), 1.0);
                EXPECT_NEAR(BlueOf(shown), Blend(c.Blue, c.Alpha, BlueOf(under)), 1.0);
            }
        }
    }
}

TEST_F(PictureWindow, a_picture_scaled_to_a_box_fills_it_with_its_nearest_pixels) {
    const std::string path = InFolder("scaled.png");
    ASSERT_TRUE(WritePngRgba(path, 7, 5, Gradient));
    // (1, 1) to (3, 2) cm is 70 × 35 pixels: each picture pixel becomes 10 × 7.
    Canvas.DrawPicture(Picture(path), Position(1.0f, 1.0f), Position(3.0f, 2.0f));
    const Image image = Drawn();
    // Box pixel (25, 8), for instance, must show picture pixel (2, 1). Smoothing between
    // neighbours would fail along the edges of the 10 × 7 blocks.
    EXPECT_EQ(Wrong(image, 35, 35, 70, 35,
                    [](int x, int y) {
                        const Rgba c = Gradient(x / 10, y / 7);
                        return PixelOf(c.Red, c.Green, c.Blue);
                    }),
              0);
    EXPECT_EQ(image.Count(WhiteValue), 350 * 280 - 70 * 35);
}

TEST_F(PictureWindow, a_picture_whose_box_begins_far_beyond_the_window_shows_its_nearest_pixels) {
    // Red on its left half, blue on its right: a box from 2000 cm (70,000 pixels) to the left
    // of the window to 5 cm into it shows the blue half there, as far as X's coordinates reach.
    const std::string path = InFolder("long.png");
    ASSERT_TRUE(WritePngRgba(path, 2, 1, [](int x, int) {
        return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    }));
    const Picture picture(path);
    // X carries positions as signed 16-bit numbers, up to 32,767, so a corner 70,000 pixels away
    // cannot be sent as it is. The box runs from -2000 to 5 cm with its middle near -997 cm, so
    // the visible part lies wholly in the blue half.
    Canvas.DrawPicture(picture, Position(-2000.0f, 1.0f), Position(5.0f, 2.0f));
    // And the same from above.
    Canvas.DrawPicture(picture, Position(6.0f, -2000.0f), Position(8.0f, 3.0f));
    const Image image = Drawn();
    EXPECT_EQ(image.Count(PixelOf(0, 0, 255), {0, 35, 175, 35}), 175 * 35);
    // This box is 2 cm wide and lies across the window, so both halves of the picture can show in
    // it. The sum asks that red and blue together cover the whole 70 × 105 area, not where they
    // meet.
    EXPECT_EQ(image.Count(PixelOf(0, 0, 255), {210, 0, 70, 105}) +
                  image.Count(PixelOf(255, 0, 0), {210, 0, 70, 105}),
              70 * 105);
}

TEST_F(PictureWindow, a_scaled_picture_begun_left_of_the_window_shows_the_same_nearest_pixels) {
    const std::string path = InFolder("partly.png");
    ASSERT_TRUE(WritePngRgba(path, 7, 5, Gradient));
    // From (-1, 1) to (3, 2) cm: 140 × 35 pixels, the first 35 columns left of the window.
    Canvas.DrawPicture(Picture(path), Position(-1.0f, 1.0f), Position(3.0f, 2.0f));
    // The nearest picture pixel to each box pixel's centre, the lower one at a tie.
    const auto nearest = [](int pixel, int size, int source) {
        // Works on doubled numbers to stay in integers. With 140 box pixels for 7 picture pixels,
        // pixel 19 gives (39 × 7 - 1) / 280 = 0 and pixel 20 gives 286 / 280 = 1. The - 1 sends an
        // exact tie to the lower pixel.
        return std::min(((2 * pixel + 1) * source - 1) / (2 * size), source - 1);
    };
    EXPECT_EQ(Wrong(Drawn(), 0, 35, 105, 35,
                    [&](int x, int y) {
                        // The window's first column is the box's 36th, hence x + 35. Scaling just
                        // the visible part as though it were the whole box would choose other
                        // pixels.
                        const Rgba c = Gradient(nearest(x + 35, 140, 7), nearest(y, 35, 5));
                        return PixelOf(c.Red, c.Green, c.Blue);
                    }),
              0);
}

TEST_F(PictureWindow, a_picture_shrunk_to_half_takes_every_other_pixel) {
    const std::string path = InFolder("shrunk.png");
    ASSERT_TRUE(WritePngRgba(path, 140, 70, Gradient));
    Canvas.DrawPicture(Picture(path), Position(1.0f, 1.0f), Position(3.0f, 2.0f));
    const Image image = Drawn();
    EXPECT_EQ(Wrong(image, 35, 35, 70, 35,
                    [](int x, int y) {
                        // At half size the centre of each box pixel falls exactly between two
                        // picture pixels, and the lower one is taken: box pixel (10, 5) shows (20,
                        // 10).
                        const Rgba c = Gradient(2 * x, 2 * y);
                        return PixelOf(c.Red, c.Green, c.Blue);
                    }),
              0);
}

// Every PNG kind: palettes, greys, every bit depth, with and without alpha, interlaced.
TEST_F(PictureWindow, every_kind_of_png_gives_the_colours_it_holds) {
    const PngKind kinds[] = {
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, true},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, true},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false},
        {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false},
        {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
        {"RGBA 16", PNG_COLOR_TYPE_RGBA, 16, false},
    };
    // Two colours in a chequer, grey levels every depth keeps, transparent where alpha may be.
    for (const PngKind& kind : kinds) {
        const bool grey =
            kind.ColourType == PNG_COLOR_TYPE_GRAY || kind.ColourType == PNG_COLOR_TYPE_GRAY_ALPHA;
        // A one-bit palette has two entries, both taken by the opaque colours, so it gets no
        // transparent part.
        const bool alpha = kind.ColourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                           kind.ColourType == PNG_COLOR_TYPE_RGBA ||
                           (kind.ColourType == PNG_COLOR_TYPE_PALETTE && kind.BitDepth > 1);
        const auto source = [&](int x, int y) {
            // The chequer's squares are 3 pixels wide: (4, 1) gives 1 + 0, which is odd and so the
            // light colour. Black and white are exact at any grey depth from 1 to 16 bits, so no
            // tolerance is needed.
            const bool dark = (x / 3 + y / 3) % 2 == 0;
            Rgba c = grey ? (dark ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255})
                          : (dark ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255});
            if (alpha && x >= 9) {
                c.Alpha = 0;
            }
            return c;
        };
        const std::string path = InFolder(std::string(kind.Name) + ".png");
        ASSERT_TRUE(WriteKindOfPng(path, 12, 12, kind, source)) << kind.Name;
        // Green paints over the picture of the previous kind, and no source here contains it. A
        // pixel that shows green was therefore really left transparent.
        Canvas.RenderRectangle(Position(0.0f, 0.0f), Position(10.0f, 8.0f), Green, false);
        const Picture picture(path);
        ASSERT_TRUE(picture.IsLoaded()) << kind.Name;
        Canvas.DrawPicture(picture, Position(1.0f, 1.0f));
        const Image image = Drawn();
        EXPECT_EQ(Wrong(image, 35, 35, 12, 12,
                        [&](int x, int y) {
                            const Rgba c = source(x, y);
                            return c.Alpha == 0 ? ColorTable[Green]
                                                : PixelOf(c.Red, c.Green, c.Blue);
                        }),
                  0)
            << kind.Name;
    }
}

TEST_F(PictureWindow, baseline_progressive_and_grey_jpegs_are_drawn_within_a_small_tolerance) {
    // Four flat blocks of 16 × 16, aligned with the JPEG's own 8 × 8 blocks.
    const Rgba blocks[] = {
        {200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {120, 120, 120, 255}};
    // The index counts blocks row by row: (20, 5) is block 1 and (5, 20) is block 2. Flat blocks
    // lose little in JPEG's compression, which keeps the tolerance small.
    const auto source = [&](int x, int y) { return blocks[(y / 16) * 2 + x / 16]; };
    struct Case {
        const char* name;
        bool progressive;
        bool grey;
    };
    for (const Case& c : {Case{"baseline.jpg", false, false}, Case{"progressive.jpg", true, false},
                          Case{"grey.jpg", false, true}}) {
        const std::string path = InFolder(c.name);
        ASSERT_TRUE(WriteJpeg(path, 32, 32, source, c.progressive, c.grey));
        const Picture picture(path);
        ASSERT_TRUE(picture.IsLoaded()) << c.name;
        Canvas.DrawPicture(picture, Position(1.0f, 1.0f));
        const Image image = Drawn();
        int far = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const Rgba want = source(x, y);
                const unsigned long shown = image.At(35 + x, 35 + y);
                // A grey JPEG keeps the red channel of the source, as it was written.
                const unsigned int g = want.Red;
                const int tolerance = 6;
                const auto off = [&](unsigned int got, unsigned int expected) {
                    return std::abs(static_cast<int>(got) - static_cast<int>(expected)) > tolerance;
                };
                // A pixel counts once however many of its channels are off by more than 6. For the
                // grey file all three channels are held against the one grey value.
                far += (c.grey ? off(RedOf(shown), g) || off(GreenOf(shown), g) ||
                                     off(BlueOf(shown), g)
                               : off(RedOf(shown), want.Red) || off(GreenOf(shown), want.Green) ||
                                     off(BlueOf(shown), want.Blue))
                           ? 1
                           : 0;
            }
        }
        EXPECT_EQ(far, 0) << c.name;
    }
}

TEST_F(PictureWindow, a_cmyk_jpeg_shows_its_inks_as_adobe_stores_them) {
    // Full cyan ink (stored 0) on no black gives (0, 255, 255); half black dims white to grey.
    const auto source = [](int x, int) {
        return x < 16 ? Rgba{0, 255, 255, 255} : Rgba{255, 255, 255, 128};
    };
    const std::string path = InFolder("cmyk.jpg");
    ASSERT_TRUE(WriteCmykJpeg(path, 32, 16, source));
    const Picture picture(path);
    ASSERT_TRUE(picture.IsLoaded());
    Canvas.DrawPicture(picture, Position(1.0f, 1.0f));
    const Image image = Drawn();
    // The samples lie at columns 4 and 24 of row 8, well away from the edge at column 16, where
    // the compression may mix the two halves.
    for (const auto& [x, red, green, blue] :
         {std::tuple{4, 0u, 255u, 255u}, std::tuple{24, 128u, 128u, 128u}}) {
        const unsigned long shown = image.At(35 + x, 35 + 8);
        EXPECT_NEAR(RedOf(shown), red, 6.0) << x;
        EXPECT_NEAR(GreenOf(shown), green, 6.0) << x;
        EXPECT_NEAR(BlueOf(shown), blue, 6.0) << x;
    }
}

TEST_F(PictureWindow, a_covered_picture_is_repainted_exactly_from_the_copy) {
    const std::string path = InFolder("repaint.png");
    // Alpha grows from 0 in the top row to 232 in the last. Most of the picture is therefore a
    // blend, and drawing it a second time over itself would change it; the repaint has to copy the
    // finished result.
    ASSERT_TRUE(WritePngRgba(path, 30, 30, [](int x, int y) {
        return Rgba{static_cast<unsigned int>(x * 8), 0, 255, static_cast<unsigned int>(y * 8)};
    }));
    Canvas.RenderEllipse(Position(0.5f, 0.5f), Position(2.5f, 2.0f), Cyan, true);
    Canvas.DrawPicture(Picture(path), Position(1.0f, 1.0f));
    const Image before = Drawn();
    const unsigned long cover = Client.Cover({0, 0, 800, 600});
    Client.DestroyWindow(cover);
    FlushToolkit();
    // Checks that covering the window really damaged it. Without this the last comparison could
    // pass with no repaint at all.
    EXPECT_NE(Client.Capture(CanvasId).pixels, before.pixels);
    Canvas.RefreshEvent();
    EXPECT_EQ(Drawn().pixels, before.pixels);
}

TEST_F(PictureWindow, save_picture_writes_what_the_window_shows_pixel_for_pixel) {
    const std::string path = InFolder("saved-source.png");
    ASSERT_TRUE(WritePngRgba(path, 40, 30, [](int x, int y) {
        return Rgba{255, static_cast<unsigned int>(x * 6), 0, static_cast<unsigned int>(y * 8)};
    }));
    Canvas.RenderRectangle(Position(0.5f, 0.5f), Position(4.0f, 3.0f), Blue, true);
    Canvas.DrawPicture(Picture(path), Position(1.0f, 1.0f));
    Canvas.RenderText(Position(5.0f, 5.0f), "saved", Black, White);
    const std::string saved = InFolder("saved.png");
    ASSERT_TRUE(Canvas.SavePicture(saved));
    const Image shown = Drawn();
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPngRgb(saved, width, height, rgb));
    ASSERT_EQ(width, 350);
    ASSERT_EQ(height, 280);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rows follow each other without padding, three bytes a pixel: (2, 1) begins at
            // (350 + 2) × 3 = 1056.
            const size_t at = (static_cast<size_t>(y) * 350 + static_cast<size_t>(x)) * 3;
            wrong += PixelOf(rgb[at], rgb[at + 1], rgb[at + 2]) != shown.At(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // And the saved file loads as a picture of the window's size.
    const Picture again(saved);
    // 350 pixels at 35 a centimetre give back the window's 10 cm.
    EXPECT_FLOAT_EQ(again.GetWidth(), 10.0f);
}

TEST_F(PictureWindow, save_picture_that_cannot_write_returns_false_with_a_hint) {
    const std::string kept = InFolder("kept.png");
    // Three bytes that are no picture: first a neighbour that the failed saves must leave alone,
    // later the file behind the link, where they must be replaced.
    ASSERT_TRUE(WriteBytes(kept, {1, 2, 3}));
    const std::string missing = InFolder("no-such-folder/shot.png");
    std::string said = StderrOf([&] { EXPECT_FALSE(Canvas.SavePicture(missing)); });
    EXPECT_EQ(said, "Quillby hint: SavePicture could not write " + missing +
                        ": No such file or directory.\n");
    // A folder of that name cannot be replaced by the picture, and is left as it was.
    const std::string folder = InFolder("a-folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    said = StderrOf([&] { EXPECT_FALSE(Canvas.SavePicture(folder)); });
    EXPECT_NE(said.find("SavePicture could not write " + folder), std::string::npos) << said;
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // No passing file is left behind.
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + Folder() + " | grep quillby-save)\"").c_str()),
              0);
    EXPECT_EQ(ReadBytes(kept), (std::vector<uint8_t>{1, 2, 3}));
    // Nor is a device: saving over /dev/null leaves it a device.
    said = StderrOf([&] { EXPECT_FALSE(Canvas.SavePicture("/dev/null")); });
    EXPECT_EQ(said,
              "Quillby hint: SavePicture could not write /dev/null: it is not a plain file.\n");
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    // A link to a file keeps being a link, to the saved picture, and the file keeps its mode.
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    const std::string link = InFolder("link.png");
    ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Canvas.SavePicture(link));
    // lstat looks at the link itself, while stat on the next check follows to the file. Together
    // they show that the save went through the link and did not replace it.
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(Picture(kept).IsLoaded());

    // Constructed but never opened, so there is nothing to save and the hint names the window by
    // its title.
    SimpleWindow closed("Never shown", 3.0f, 3.0f, Position(1.0f, 1.0f));
    said = StderrOf([&] { EXPECT_FALSE(closed.SavePicture(InFolder("closed.png"))); });
    EXPECT_EQ(said, "Quillby hint: SavePicture on window \"Never shown\", which is not open, "
                    "saves nothing: save while it is open.\n");
}

TEST_F(PictureWindow, save_picture_past_the_file_size_limit_returns_false_and_leaves_nothing) {
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Lowers the soft limit alone. The hard limit stays as it was, so the old value can be put
    // back without special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string path = InFolder("limited.png");
    // A write past the limit raises SIGXFSZ, which ends a process by default. The save must
    // survive that and see the write fail, giving the system's "File too large" in the hint.
    const std::string said = StderrOf([&] { EXPECT_FALSE(Canvas.SavePicture(path)); });
    // The limit holds for the whole process, so it is restored before the results are checked and
    // further output is written.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(said, "Quillby hint: SavePicture could not write " + path + ": File too large.\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    // The command succeeds when grep finds no name with quillby-save in the folder, so a
    // half-written passing file would fail the test.
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + Folder() + " | grep quillby-save)\"").c_str()),
              0);
}

TEST_F(PictureWindow, a_picture_loaded_before_the_display_opened_is_drawn) {
    ASSERT_TRUE(Early.IsLoaded());
    // The width was asked before there was a scale and came out as 0. Asked again now, the same
    // object gives 4 / 35 cm, so the size has to be worked out at each call and not kept from
    // loading.
    EXPECT_EQ(EarlyWidth, 0.0f);
    EXPECT_EQ(EarlyHeight, 0.0f);
    EXPECT_FLOAT_EQ(Early.GetWidth(), 4.0f / 35.0f);
    Canvas.DrawPicture(Early, Position(1.0f, 1.0f));
    EXPECT_EQ(Drawn().Count(ColorTable[Blue]), 16);
}

TEST_F(PictureWindow, copies_share_the_picture_and_outlive_the_original) {
    const std::string path = InFolder("shared.png");
    ASSERT_TRUE(WritePngRgba(path, 10, 10, [](int, int) { return Rgba{255, 0, 0, 255}; }));
    Picture copy;
    EXPECT_FALSE(copy.IsLoaded());
    {
        // The inner block destroys the original before its copies are drawn, so they must keep the
        // pixels alive by themselves.
        const Picture original(path);
        Canvas.DrawPicture(original, Position(0.0f, 0.0f));
        copy = original;
    }
    Picture another(copy);
    Canvas.DrawPicture(copy, Position(1.0f, 1.0f));
    Canvas.DrawPicture(another, Position(2.0f, 2.0f));
    // Three squares of 10 × 10 pixels at 0, 35 and 70 pixels do not overlap, which makes 300 red
    // pixels.
    EXPECT_EQ(Drawn().Count(ColorTable[Red]), 300);
}

TEST_F(PictureWindow, a_picture_reaching_beyond_the_window_lands_in_the_grown_copy) {
    const std::string path = InFolder("beyond.png");
    ASSERT_TRUE(WritePngRgba(path, 40, 40, [](int, int) { return Rgba{0, 255, 0, 255}; }));
    Canvas.DrawPicture(Picture(path), Position(9.5f, 7.5f));
    FlushToolkit();
    // The picture begins near (332, 262) and is 40 pixels wide and high, so it reaches past the
    // window's 350 × 280. The window cannot show that part, so the check reads the toolkit's
    // backing pixmap, which must have grown to hold all 1600 pixels.
    const unsigned long copy = BackingPixmapOf(Client, CanvasId);
    EXPECT_EQ(Client.Capture(copy, 332, 262, 40, 40).Count(ColorTable[Green]), 1600);
}

// The text in says is the beginning of the hint after the folder's name; where the hint goes on,
// the rest is not compared.
struct BadFile {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
};

// Takes the bytes by value, so the good file's contents stay whole for the other cases. keep must
// not exceed their number, or resize would pad with zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

TEST_F(PictureWindow, a_bad_file_loads_as_nothing_with_one_hint_and_draws_nothing) {
    const std::string goodPng = InFolder("good.png");
    const std::string goodJpeg = InFolder("good.jpg");
    ASSERT_TRUE(WritePngRgba(goodPng, 64, 64, Gradient));
    ASSERT_TRUE(WriteJpeg(goodJpeg, 64, 64, Gradient, false, false));
    const std::vector<uint8_t> png = ReadBytes(goodPng);
    const std::vector<uint8_t> jpeg = ReadBytes(goodJpeg);
    std::vector<uint8_t> flipped = png;
    // An exclusive or with a nonzero value always changes the byte. The length stays right, so the
    // damage can be noticed from the contents alone.
    flipped[png.size() / 2] ^= 0x55;
    std::vector<uint8_t> garbledJpeg = jpeg;
    // The first 20 bytes are left as they were, so the file is still recognised as a JPEG and
    // fails later, while it is being decoded.
    for (size_t i = 20; i < 60; ++i) {
        garbledJpeg[i] = 0xAB;
    }
    // A JPEG whose frame header claims 60000 x 60000 pixels: height and width follow the
    // marker's length and precision.
    std::vector<uint8_t> hugeJpeg = jpeg;
    for (size_t i = 2; i + 8 < hugeJpeg.size(); ++i) {
        // FF C0 opens the frame header of a baseline JPEG. Two bytes of length and one of
        // precision follow, which puts the height at i + 5 and the width at i + 7; 0xEA60 is
        // 60000. The loop's bound keeps i + 8, the last byte written, inside the file.
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            for (const size_t at : {i + 5, i + 7}) {
                hugeJpeg[at] = 0xEA;
                hugeJpeg[at + 1] = 0x60;
            }
            break;
        }
    }
    const std::string text = "Dear teacher, here is my picture.";
    // The header-only files hold no pixels, yet the hint must name their size, so the limits have
    // to be applied before the missing data is noticed. 16000 × 16000 passes the limit on a side
    // but makes 256,000,000 pixels, past the limit in all. A size of 0 × 0 counts as damage.
    const std::vector<BadFile> cases = {
        {"empty.png", {}, "empty.png is empty."},
        {"letter.png", std::vector<uint8_t>(text.begin(), text.end()),
         "letter.png is not a PNG or JPEG picture."},
        {"cat.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "cat.gif is a GIF picture"},
        {"half.png", Cut(png, png.size() / 2), "half.png is a damaged or cut-short PNG picture"},
        {"header.png", Cut(png, 20), "header.png is a damaged or cut-short PNG picture"},
        {"flipped.png", flipped, "flipped.png is a damaged or cut-short PNG picture"},
        {"half.jpg", Cut(jpeg, jpeg.size() / 2), "half.jpg is a damaged or cut-short JPEG picture"},
        {"garbled.jpg", garbledJpeg, "garbled.jpg is a damaged or cut-short JPEG picture"},
        {"wide.png", PngHeaderOnly(20000, 10),
         "wide.png is 20000 x 10 pixels, more than the 16384 a picture may have on a side."},
        {"long.png", PngHeaderOnly(2000000, 1),
         "long.png is 2000000 x 1 pixels, more than the 16384 a picture may have on a side."},
        {"bomb.png", PngHeaderOnly(16000, 16000),
         "bomb.png is 16000 x 16000 pixels, more than the 67108864 pixels a picture may have in "
         "all."},
        {"nothing.png", PngHeaderOnly(0, 0), "nothing.png is a damaged or cut-short PNG picture"},
        {"huge.jpg", hugeJpeg,
         "huge.jpg is 60000 x 60000 pixels, more than the 16384 a picture may have on a side."},
    };
    for (const BadFile& bad : cases) {
        const std::string path = InFolder(bad.name);
        ASSERT_TRUE(WriteBytes(path, bad.bytes));
        Picture picture;
        const std::string said = StderrOf([&] { picture = Picture(path); });
        EXPECT_FALSE(picture.IsLoaded()) << bad.name;
        EXPECT_EQ(picture.GetWidth(), 0.0f);
        EXPECT_EQ(picture.GetHeight(), 0.0f);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this asks whether the output begins with the hint. The newline count then makes sure
        // that no second line follows.
        EXPECT_EQ(said.rfind("Quillby hint: Picture: " + Folder() + "/" + bad.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        FlushToolkit();
        // An unchanged serial shows that neither way of drawing sent the server anything for a
        // picture that failed to load.
        const unsigned long serial = NextRequestSerial();
        Canvas.DrawPicture(picture, Position(1.0f, 1.0f));
        Canvas.DrawPicture(picture, Position(1.0f, 1.0f), Position(5.0f, 5.0f));
        EXPECT_EQ(NextRequestSerial(), serial) << bad.name;
    }
    EXPECT_EQ(Drawn().Count(WhiteValue), 350 * 280);
}

TEST_F(PictureWindow, a_missing_file_says_which_folder_it_was_looked_for_in) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // Names without a folder are looked for in the current one, so the test moves there. This
    // changes the whole process, so the results are collected first and the old folder is restored
    // before they are checked.
    ASSERT_EQ(chdir(Folder().c_str()), 0);
    ASSERT_TRUE(WritePngRgba("here.png", 2, 2, Gradient));
    const Picture found("here.png");
    std::string said;
    Picture missing;
    said = StderrOf([&] { missing = Picture("cat.png"); });
    const std::string folder = InFolder("a-folder-picture");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string saidOfFolder = StderrOf([&] { Picture("a-folder-picture"); });
    // A named pipe with no writer would hold a reader that waits on it.
    ASSERT_EQ(mkfifo("pipe.png", 0644), 0);
    const std::string saidOfPipe = StderrOf([&] { Picture("pipe.png"); });
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(found.IsLoaded());
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(said,
              "Quillby hint: Picture: no such file: cat.png, looked for in " + Folder() + ".\n");
    EXPECT_EQ(saidOfFolder,
              "Quillby hint: Picture: a-folder-picture is a folder, not a picture.\n");
    EXPECT_EQ(saidOfPipe, "Quillby hint: Picture: pipe.png is not a file but a device or pipe.\n");
    // A name with its folder needs no folder to be looked for in.
    EXPECT_EQ(StderrOf([&] { Picture(InFolder("cat.png")); }).find("looked for in"),
              std::string::npos);
}

// On a 16-bit screen (five bits of red and blue, six of green) a picture's colours come out
// within one step of their own, and a saved window holds exactly what the screen shows.
class Depth16 : public PictureWindow {
protected:
    // The 8-bit value of a channel of a screen pixel, as the toolkit reads it when saving.
    static unsigned int Channel(unsigned long pixel, unsigned long mask) {
        // Moves to the mask's lowest set bit, which needs a mask that is not zero. For red mask
        // 0xF800 the shift is 11 and the largest value 31, so a stored 16 becomes 16 × 255 / 31 =
        // 131, rounded down.
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        return static_cast<unsigned int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
    }
};

TEST_F(Depth16, colours_come_within_a_step_and_a_saved_window_is_what_the_screen_shows) {
    const Visual* visual = DefaultVisual(display, ScreenNbr);
    // The tolerances and masks below make sense at 16 bits, so a run on another screen stops here.
    ASSERT_EQ(DefaultDepth(display, ScreenNbr), 16);
    const std::string path = InFolder("sixteen.png");
    ASSERT_TRUE(WritePngRgba(path, 21, 13, [](int x, int y) {
        Rgba c = Gradient(x, y);
        // The left ten columns are opaque and the rest half transparent, so both the plain
        // conversion and the blend are tried at this depth.
        c.Alpha = x < 10 ? 255 : 128;
        return c;
    }));
    Canvas.DrawPicture(Picture(path), Position(1.0f, 1.0f));
    const Image image = Drawn();
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 21; ++x) {
            const Rgba c = Gradient(x, y);
            const unsigned int alpha = x < 10 ? 255 : 128;
            const unsigned long shown = image.At(35 + x, 35 + y);
            // One step of five bits is 255 / 31; the white beneath is exact at any depth.
            EXPECT_NEAR(Channel(shown, visual->red_mask), Blend(c.Red, alpha, 255), 9.0);
            // Green has six bits and a step of about 4, but shares the tolerance of 9 that red and
            // blue need for their step of 255 / 31, about 8.2.
            EXPECT_NEAR(Channel(shown, visual->green_mask), Blend(c.Green, alpha, 255), 9.0);
            EXPECT_NEAR(Channel(shown, visual->blue_mask), Blend(c.Blue, alpha, 255), 9.0);
        }
    }
    const std::string saved = InFolder("sixteen-saved.png");
    ASSERT_TRUE(Canvas.SavePicture(saved));
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPngRgb(saved, width, height, rgb));
    ASSERT_EQ(width, 350);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * 350 + static_cast<size_t>(x)) * 3;
            const unsigned long shown = image.At(x, y);
            // Here there is no tolerance: the saved bytes must equal the screen's channels widened
            // by Channel, including its rounding down.
            wrong += rgb[at] != Channel(shown, visual->red_mask) ||
                             rgb[at + 1] != Channel(shown, visual->green_mask) ||
                             rgb[at + 2] != Channel(shown, visual->blue_mask)
                         ? 1
                         : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(NoRender, the_server_offers_no_xrender) {
    int event = 0;
    int error = 0;
    // Makes sure that the server used for the NoRender runs really lacks the extension. With
    // XRender present the drawing tests could pass there without the toolkit's own blending being
    // tried.
    EXPECT_FALSE(XQueryExtension(display, "RENDER", &event, &event, &error));
}

} // namespace
