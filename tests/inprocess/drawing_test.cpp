// What the drawing operations put on the window and into its backing pixmap, read back from
// the server. Runs at 35 pixels a centimetre (a 1024-pixel screen) unless a case says
// otherwise; the Scale37 cases run on a 1073-pixel screen, the NoFont cases on a server
// without the font "9x15".
#include <cmath>
#include <functional>
#include <limits>

#include "InProcess.h"
#include "Toolkit.h"

namespace {

// An open window 10 cm × 8 cm at (1 cm, 1 cm), and the means to read it and its copy back.
class DrawingWindow : public testing::Test {
protected:
    void SetUp() override {
        DiscardToolkitEvents();
        ASSERT_EQ(Canvas.Open(), WindowOpen);
        // The window is found by its title, so no test may open a second one called "Canvas"
        // before this point.
        CanvasId = WindowTitled(Client, "Canvas");
        FlushToolkit();
        CopyId = BackingPixmapOf(Client, CanvasId);
        // This is the first copy's identifier. It goes stale once a drawing makes the copy grow,
        // so tests that draw past its edge must call Copy() again.
        ASSERT_NE(CopyId, 0u);
    }
    // The backing pixmap as it is now: it is replaced by a larger one when it grows.
    unsigned long Copy() {
        FlushToolkit();
        return BackingPixmapOf(Client, CanvasId);
    }
    void TearDown() override {
        // A test may end with the window already closed, as the missing-font cases do once they
        // pump.
        if (Canvas.GetStatus() == WindowOpen) {
            Canvas.Close();
        }
        DiscardToolkitEvents();
    }
    Image OnWindow() {
        FlushToolkit();
        return Client.Capture(CanvasId);
    }
    // The same area of the backing pixmap as the window shows.
    Image InCopy() { return Client.Capture(Copy(), 0, 0, 350, 280); }
    // Expects the window and its copy to hold the same picture, and returns it.
    Image Drawn() {
        // The window is read before its copy, both after a flush. A mismatch is reported without
        // ending the test, so the caller's own checks on the returned picture still run.
        const Image window = OnWindow();
        const Image copy = InCopy();
        EXPECT_EQ(window.pixels, copy.pixels) << "the window and its backing copy differ";
        return window;
    }
    XClient Client;
    SimpleWindow Canvas{"Canvas", 10.0f, 8.0f, Position(1.0f, 1.0f)};
    unsigned long CanvasId = 0;
    unsigned long CopyId = 0;
    // Read from the toolkit's colour table when the fixture is constructed, before SetUp, so the
    // toolkit must have been initialised by then.
    const unsigned long WhiteValue = ColorTable[White];
    const unsigned long BlackValue = ColorTable[Black];
};

TEST_F(DrawingWindow, a_rectangle_without_border_is_outlined_in_its_own_colour) {
    Canvas.RenderRectangle(Position(1.0f, 2.0f), Position(3.0f, 3.0f), Red, false);
    const Image image = Drawn();
    // The outline covers one more column and row than the 70 × 35 fill.
    EXPECT_EQ(image.Bounds(ColorTable[Red]).x, 35);
    EXPECT_EQ(image.Bounds(ColorTable[Red]).y, 70);
    EXPECT_EQ(image.Bounds(ColorTable[Red]).width, 71);
    EXPECT_EQ(image.Bounds(ColorTable[Red]).height, 36);
    // The count equals the area of the bounds, 2556 pixels, so the shape has no gap between fill
    // and outline.
    EXPECT_EQ(image.Count(ColorTable[Red]), 71 * 36);
    EXPECT_EQ(image.Count(WhiteValue), 350 * 280 - 71 * 36);
}

TEST_F(DrawingWindow, a_bordered_rectangle_has_a_black_outline) {
    Canvas.RenderRectangle(Position(1.0f, 2.0f), Position(3.0f, 3.0f), Green, true);
    const Image image = Drawn();
    // The outline takes one pixel off each side of the 71 × 36 area: 69 × 34 = 2346 green pixels
    // and 210 black ones make up the same 2556.
    EXPECT_EQ(image.Count(ColorTable[Green]), 69 * 34);
    EXPECT_EQ(image.Count(BlackValue), 2 * 71 + 2 * 34);
    const Rectangle outline = image.Bounds(BlackValue);
    EXPECT_EQ(outline.x, 35);
    EXPECT_EQ(outline.y, 70);
    EXPECT_EQ(outline.width, 71);
    EXPECT_EQ(outline.height, 36);
}

TEST_F(DrawingWindow, reversed_corners_give_the_same_rectangle) {
    // Both corners' coordinates are swapped, so width and height would come out negative if the
    // corners were not put in order first.
    Canvas.RenderRectangle(Position(3.0f, 3.0f), Position(1.0f, 2.0f), Red, false);
    const Image image = Drawn();
    EXPECT_EQ(image.Bounds(ColorTable[Red]).x, 35);
    EXPECT_EQ(image.Count(ColorTable[Red]), 71 * 36);
}

TEST_F(DrawingWindow, every_colour_is_drawn_with_its_pixel_from_the_colour_table) {
    const char* names[8] = {"black", "white",   "red1",  "green1",
                            "blue1", "yellow1", "cyan1", "magenta1"};
    // A black ground makes the white square show. The black square cannot be told from it, so for
    // that colour the check rests on the pixel value alone.
    Canvas.RenderRectangle(Position(0.0f, 0.0f), Position(10.0f, 8.0f), Black, false);
    for (int c = 0; c < 8; ++c) {
        const float left = static_cast<float>(c);
        Canvas.RenderRectangle(Position(left, 1.0f), Position(left + 0.5f, 2.0f),
                               static_cast<color>(c), false);
    }
    const Image image = Drawn();
    for (int c = 0; c < 8; ++c) {
        // Each square is half a centimetre wide, from 35c to about 35c + 17, so 5 pixels in is
        // well inside: for c = 3 the pixel is 110 in a square that starts at 105.
        EXPECT_EQ(image.At(c * 35 + 5, 50), ColorTable[c]) << names[c];
        // Asks the server for the colour by name, so a wrong entry in the table cannot agree with
        // itself.
        EXPECT_EQ(image.At(c * 35 + 5, 50), Client.NamedPixel(names[c])) << names[c];
    }
}

TEST_F(DrawingWindow, an_ellipse_fills_its_box_and_a_border_outlines_it_in_black) {
    // The box runs from pixel 35 to 175 across and 35 to 105 down. With both ends counted, that is
    // 141 × 71, and its centre is (105, 70).
    Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(5.0f, 3.0f), Blue, true);
    const Image image = Drawn();
    const Rectangle fill = image.Bounds(ColorTable[Blue]);
    const Rectangle outline = image.Bounds(BlackValue);
    EXPECT_EQ(outline.x, 35);
    EXPECT_EQ(outline.y, 35);
    EXPECT_EQ(outline.width, 141);
    EXPECT_EQ(outline.height, 71);
    // The fill must stay strictly inside the outline on the left and on the right, or blue would
    // show at the edge of the shape.
    EXPECT_GT(fill.x, 35);
    EXPECT_LT(fill.x + fill.width, 35 + 141);
    EXPECT_EQ(image.At(105, 70), ColorTable[Blue]); // the centre
    EXPECT_EQ(image.At(36, 36), WhiteValue);        // the box's corner lies outside
    EXPECT_EQ(image.At(35, 70), BlackValue);        // the leftmost point of the outline
}

TEST_F(DrawingWindow, an_ellipse_without_border_is_all_its_colour) {
    Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(5.0f, 3.0f), Magenta, false);
    const Image image = Drawn();
    // The outline is still drawn, in the ellipse's own colour, which is why the bounds below match
    // those of the bordered form.
    EXPECT_EQ(image.Count(BlackValue), 0);
    const Rectangle shape = image.Bounds(ColorTable[Magenta]);
    EXPECT_EQ(shape.x, 35);
    EXPECT_EQ(shape.width, 141);
    EXPECT_EQ(shape.height, 71);
}

TEST_F(DrawingWindow, a_polygon_is_closed_back_to_its_first_point) {
    // A right triangle whose closing edge, from the last point back to the first, is the
    // vertical at x = 35.
    const std::vector<Position> triangle = {Position(1.0f, 1.0f), Position(5.0f, 5.0f),
                                            Position(1.0f, 5.0f)};
    Canvas.RenderPolygon(triangle, 3, Yellow, true);
    const Image image = Drawn();
    for (int y = 36; y < 175; y += 10) {
        EXPECT_EQ(image.At(35, y), BlackValue) << "closing edge at y " << y;
    }
    // The slanted edge is the line y = x from (35, 35) to (175, 175). The first pixel lies below
    // it, inside the triangle, and the second above it, outside.
    EXPECT_EQ(image.At(60, 150), ColorTable[Yellow]);
    EXPECT_EQ(image.At(150, 60), WhiteValue);
}

TEST_F(DrawingWindow, both_polygon_forms_draw_the_same_and_extra_counts_use_what_there_is) {
    const std::vector<Position> points = {Position(1.0f, 1.0f), Position(6.0f, 2.0f),
                                          Position(4.0f, 6.0f), Position(2.0f, 4.0f)};
    Canvas.RenderPolygon(points, 4, Cyan, true);
    const Image fromVector = Drawn();
    // Back to white, so that the next picture holds the second drawing alone and the comparison
    // cannot pass on pixels left by the first.
    Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
    Canvas.RenderPolygon(points.data(), 4, Cyan, true);
    EXPECT_EQ(Drawn().pixels, fromVector.pixels);
    Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
    // The vector knows its size, so a count of 40 is cut to its 4 points. The pointer form has no
    // such limit to go by, and its count must be right.
    Canvas.RenderPolygon(points, 40, Cyan, true);
    EXPECT_EQ(Drawn().pixels, fromVector.pixels);
}

TEST_F(DrawingWindow, a_polygon_of_no_points_draws_nothing) {
    const std::vector<Position> none;
    const std::vector<Position> some = {Position(1.0f, 1.0f), Position(2.0f, 2.0f)};
    FlushToolkit();
    // Taken after the flush, so that requests the flush makes are not counted against the calls
    // below.
    const unsigned long serial = NextRequestSerial();
    Canvas.RenderPolygon(none, 3, Red, true);
    Canvas.RenderPolygon(some, 0, Red, true);
    Canvas.RenderPolygon(some, -4, Red, true);
    Canvas.RenderPolygon(static_cast<const Position*>(nullptr), 3, Red, true);
    EXPECT_EQ(NextRequestSerial(), serial);
    EXPECT_EQ(Drawn().Count(WhiteValue), 350 * 280);
}

TEST_F(DrawingWindow, a_line_thinner_than_a_pixel_is_one_pixel_wide_and_unbroken) {
    // 0.01 cm is 0.35 pixels, which would truncate to 0. The count of 141, equal to the width from
    // 35 to 175, shows that no pixel is missing.
    Canvas.RenderLine(Position(1.0f, 2.0f), Position(5.0f, 2.0f), Red, 0.01f);
    const Image image = Drawn();
    const Rectangle line = image.Bounds(ColorTable[Red]);
    EXPECT_EQ(line.y, 70);
    EXPECT_EQ(line.height, 1);
    EXPECT_EQ(line.x, 35);
    EXPECT_EQ(line.width, 141);
    EXPECT_EQ(image.Count(ColorTable[Red]), 141);
}

TEST_F(DrawingWindow, a_thick_line_is_as_wide_as_its_thickness_and_one_colour) {
    Canvas.RenderLine(Position(1.0f, 2.0f), Position(5.0f, 2.0f), Blue, 0.2f);
    const Image image = Drawn();
    const Rectangle line = image.Bounds(ColorTable[Blue]);
    // 0.2 cm × 35 is 7 pixels, centred on y = 70, so the line reaches 3 pixels above and below it.
    EXPECT_EQ(line.height, 7);
    // Round caps reach past the end points by half the width.
    EXPECT_EQ(line.x, 35 - 3);
    EXPECT_EQ(line.width, 141 + 6);
    for (int x = 35; x <= 175; ++x) {
        ASSERT_EQ(image.At(x, 70), ColorTable[Blue]) << "gap at x " << x;
    }
    // Red, blue or black edges of another shade would break this sum: each pixel is either the
    // line's colour or untouched.
    EXPECT_EQ(image.Count(ColorTable[Blue]) + image.Count(WhiteValue), 350 * 280);
}

TEST_F(DrawingWindow, erasing_restores_white_on_the_window_and_in_the_copy) {
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(6.0f, 6.0f), Red, true);
    Canvas.Erase(Position(2.0f, 2.0f), 2.0f, 1.0f);
    const Image image = Drawn();
    // Erasing 2 cm × 1 cm at (2, 2) clears 71 × 36 pixels, the same extra column and row that a
    // rectangle covers. The pixels just outside, at 69 and at 141, must keep their red.
    EXPECT_EQ(image.Count(WhiteValue, {70, 70, 71, 36}), 71 * 36);
    EXPECT_EQ(image.At(69, 69), ColorTable[Red]);
    EXPECT_EQ(image.At(70 + 71, 70), ColorTable[Red]);
}

TEST_F(DrawingWindow, erase_pumps_twice_while_ApiMain_runs) {
    Canvas.SetTimerCallback(CountTick);
    // With an interval of 0 the timer is due at each pump, so Ticks counts how often a call pumps.
    Canvas.StartTimer(0);
    Ticks = 0;
    Canvas.Erase(Position(1.0f, 1.0f), 1.0f, 1.0f);
    EXPECT_EQ(Ticks, 2);
    Ticks = 0;
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Red, true);
    Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Red, true);
    Canvas.RenderLine(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Red, 0.1f);
    // The empty text draws nothing yet still pumps once, like the three drawings before it, which
    // makes four.
    Canvas.RenderText(Position(1.0f, 1.0f), "", Red, White);
    EXPECT_EQ(Ticks, 4);
}

TEST_F(DrawingWindow, a_bitmap_copies_the_applications_pixmap) {
    const unsigned long source =
        XCreatePixmap(display, RootWindow(display, ScreenNbr), 70, 35,
                      static_cast<unsigned>(DefaultDepth(display, ScreenNbr)));
    GC context = GetGraphicsContext(source, ColorTable[Green], ColorTable[White]);
    XFillRectangle(display, source, context, 0, 0, 70, 35);
    // The magenta square marks the source's top left corner, so its place on the window shows
    // which part of the source was copied.
    XSetForeground(display, context, ColorTable[Magenta]);
    XFillRectangle(display, source, context, 0, 0, 10, 10);
    XFreeGC(display, context);
    // Only the 2 cm × 0.5 cm that were asked for are copied, to (1 cm, 2 cm).
    Canvas.DrawBitMap(source, Position(1.0f, 2.0f), Position(1.0f, 0.5f));
    const Image image = Drawn();
    EXPECT_EQ(image.Count(ColorTable[Magenta]), 100);
    EXPECT_EQ(image.Bounds(ColorTable[Magenta]).x, 35);
    EXPECT_EQ(image.Bounds(ColorTable[Magenta]).y, 70);
    // The half centimetre is 17.5 pixels, truncated to 17. The copied 35 × 17 area includes the
    // 100 magenta pixels, so 495 are green.
    EXPECT_EQ(image.Count(ColorTable[Green]), 35 * 17 - 100);
    XFreePixmap(display, source);
}

TEST_F(DrawingWindow, drawing_beyond_the_window_lands_in_the_copy) {
    Canvas.RenderRectangle(Position(12.0f, 9.0f), Position(14.0f, 10.0f), Red, false);
    // InCopy covers just the window's 350 × 280 area, while this rectangle starts at (420, 315),
    // so the whole copy is read at its present size.
    const std::pair<unsigned int, unsigned int> size = PixmapSize(Client, Copy());
    const Image copy =
        Client.Capture(Copy(), 0, 0, static_cast<int>(size.first), static_cast<int>(size.second));
    EXPECT_EQ(copy.Count(ColorTable[Red]), 71 * 36);
    EXPECT_EQ(OnWindow().Count(ColorTable[Red]), 0);
}

TEST_F(DrawingWindow, the_copy_grows_to_reach_a_drawing_keeping_what_it_held_and_white_elsewhere) {
    // The copy starts one pixel larger each way than the 350 × 280 window, which leaves room for
    // the extra column and row that outlines cover.
    EXPECT_EQ(PixmapSize(Client, CopyId), std::make_pair(351u, 281u));
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(3.0f, 3.0f), Blue, true);
    const Image before = Drawn();
    Canvas.RenderRectangle(Position(12.0f, 2.0f), Position(14.0f, 3.0f), Red, false);
    const unsigned long grown = Copy();
    // Half as much again as it was across, and as tall as it was.
    EXPECT_EQ(PixmapSize(Client, grown), std::make_pair(526u, 281u));
    // A capture of a pixmap that no longer exists comes back with width 0.
    EXPECT_EQ(Client.Capture(CopyId, 0, 0, 1, 1).width, 0) << "the old copy was not freed";
    const Image copy = Client.Capture(grown, 0, 0, 526, 281);
    EXPECT_EQ(InCopy().pixels, before.pixels);
    EXPECT_EQ(copy.Count(ColorTable[Red]), 71 * 36);
    // A new pixmap's contents are undefined in X, so the added part has to be filled with white.
    // Pixels of some other value would make this sum fall short of 526 × 281.
    EXPECT_EQ(copy.Count(WhiteValue) + copy.Count(ColorTable[Red]) + copy.Count(ColorTable[Blue]) +
                  copy.Count(BlackValue),
              526 * 281);
    EXPECT_EQ(OnWindow().pixels, before.pixels);
}

TEST_F(DrawingWindow, the_copy_grows_no_larger_than_the_screen) {
    Canvas.RenderRectangle(Position(5.0f, 5.0f), Position(900.0f, 900.0f), Red, false);
    const Image copy = Client.Capture(Copy(), 0, 0, 1024, 768);
    EXPECT_EQ(PixmapSize(Client, Copy()), std::make_pair(1024u, 768u));
    // The rectangle starts at 5 cm, pixel 175, and is cut off at the screen's edges, which leaves
    // 849 × 593 red pixels.
    EXPECT_EQ(copy.Count(ColorTable[Red]), (1024 - 175) * (768 - 175));
}

TEST_F(DrawingWindow, a_larger_window_grows_the_copy_and_a_refresh_shows_what_lay_beyond) {
    Canvas.RenderRectangle(Position(11.0f, 1.0f), Position(12.0f, 2.0f), Red, false);
    // Resizes on the server first; the event below is then built by hand and given to the window
    // directly, so the test does not depend on when a real one arrives.
    XResizeWindow(display, CanvasId, 500, 300);
    XConfigureEvent configure = {};
    configure.type = ConfigureNotify;
    configure.window = CanvasId;
    // 35 pixels is the 1 cm at which the window was opened, so the event reports a new size and an
    // unchanged position.
    configure.x = 35;
    configure.y = 35;
    configure.width = 500;
    configure.height = 300;
    XEvent event;
    event.xconfigure = configure;
    Canvas.ConfigureEvent(event);
    const std::pair<unsigned int, unsigned int> size = PixmapSize(Client, Copy());
    // The new size plus the one extra column and row.
    EXPECT_GE(size.first, 501u);
    EXPECT_GE(size.second, 301u);
    EXPECT_EQ(Canvas.RefreshEvent(), 0);
    // The rectangle spans 385 to 420 across, outside the old 350 columns and inside the new 500.
    // It was held in the copy alone until this refresh.
    EXPECT_EQ(OnWindow().Count(ColorTable[Red]), 36 * 36);
}

TEST_F(DrawingWindow, what_one_drawing_sets_in_the_kept_context_does_not_reach_the_next) {
    Canvas.RenderLine(Position(1.0f, 6.0f), Position(9.0f, 6.0f), Red, 1.0f);
    Canvas.RenderText(Position(5.0f, 7.0f), "text", Black, White);
    Canvas.RenderRectangle(Position(1.0f, 2.0f), Position(3.0f, 3.0f), Green, true);
    Canvas.RenderEllipse(Position(5.0f, 1.0f), Position(6.0f, 2.0f), Blue, false);
    const Image image = Drawn();
    // The same thin outlines as on a fresh window, and the ellipse's pixels all its colour.
    const Rectangle top = {0, 0, 350, 140};
    // The area ends at row 140. The thick line is centred on row 210 and the text on 245, so
    // neither adds pixels to these counts.
    EXPECT_EQ(image.Count(BlackValue, top), 2 * 71 + 2 * 34);
    EXPECT_EQ(image.Count(ColorTable[Green], top), 69 * 34);
    EXPECT_EQ(image.Bounds(ColorTable[Blue]).width, 36);
}

TEST_F(DrawingWindow, refresh_copies_the_backing_pixmap_to_the_window) {
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(3.0f, 3.0f), Red, true);
    const Image before = Drawn();
    // Covering the window and uncovering it again makes the server drop what was on it, as the
    // check after this confirms. Without that loss the refresh would have nothing to prove.
    const unsigned long cover = Client.Cover({0, 0, 800, 600});
    Client.DestroyWindow(cover);
    EXPECT_NE(OnWindow().pixels, before.pixels);
    EXPECT_EQ(Canvas.RefreshEvent(), 0);
    EXPECT_EQ(OnWindow().pixels, before.pixels);
}

int Refreshes = 0;
int CountRefresh() {
    // Counts the calls; the 7 differs from the 0 that RefreshEvent gives without a callback, so a
    // test can tell whose result came back.
    ++Refreshes;
    return 7;
}

TEST_F(DrawingWindow, a_refresh_callback_replaces_the_copy_from_the_pixmap) {
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(3.0f, 3.0f), Red, true);
    Canvas.SetRefreshCallback(CountRefresh);
    // The rectangle must reach the server before the cover does, or it lands after the exposure.
    FlushToolkit();
    const unsigned long cover = Client.Cover({0, 0, 800, 600});
    Client.DestroyWindow(cover);
    // Reset after the cover is gone, so that just the direct call to RefreshEvent below is
    // counted.
    Refreshes = 0;
    EXPECT_EQ(Canvas.RefreshEvent(), 7);
    EXPECT_EQ(Refreshes, 1);
    // The callback draws nothing, so red here would mean that the copy had been put on the window
    // as well.
    EXPECT_EQ(OnWindow().Count(ColorTable[Red]), 0);
}

TEST_F(DrawingWindow, nothing_is_drawn_on_a_window_that_is_not_open) {
    SimpleWindow closed("Closed", 4.0f, 4.0f, Position(1.0f, 1.0f));
    const std::vector<Position> points = {Position(1.0f, 1.0f), Position(2.0f, 2.0f),
                                          Position(1.0f, 2.0f)};
    // The first round runs on a window that was never opened. Its last two lines open and close
    // the window, so the second round runs on one that has been closed.
    for (int round = 0; round < 2; ++round) {
        FlushToolkit();
        const unsigned long serial = NextRequestSerial();
        closed.RenderRectangle(Position(0.0f, 0.0f), Position(1.0f, 1.0f), Red, true);
        closed.RenderEllipse(Position(0.0f, 0.0f), Position(1.0f, 1.0f), Red, true);
        closed.RenderPolygon(points, 3, Red, true);
        closed.RenderPolygon(points.data(), 3, Red, true);
        closed.RenderLine(Position(0.0f, 0.0f), Position(1.0f, 1.0f), Red, 0.1f);
        closed.Erase(Position(0.0f, 0.0f), 1.0f, 1.0f);
        // CopyId is a pixmap that exists, so it is the window's state and not a bad source that
        // keeps this from making a request.
        closed.DrawBitMap(CopyId, Position(0.0f, 0.0f), Position(1.0f, 1.0f));
        closed.RenderText(Position(0.0f, 0.0f), Position(2.0f, 1.0f), "text", Black, White);
        closed.RenderText(Position(1.0f, 1.0f), std::string("text"), Black, White);
        closed.SetMouseClickCallback(nullptr);
        EXPECT_EQ(closed.RefreshEvent(), 0);
        EXPECT_EQ(NextRequestSerial(), serial) << (round == 0 ? "never opened" : "closed");
        ASSERT_EQ(closed.Open(), WindowOpen);
        ASSERT_EQ(closed.Close(), WindowClosed);
    }
}

TEST_F(DrawingWindow, absurd_coordinates_neither_crash_nor_raise_x_errors) {
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Not the backing pixmap, which these drawings replace by a larger one.
    const Pixmap source = XCreatePixmap(display, CanvasId, 8, 8, DefaultDepth(display, ScreenNbr));
    // X carries coordinates in 16 bits. 2000 cm is 70000 pixels, which fits an int but not the
    // wire; 1e30 and the infinities fit neither, and NaN compares false with everything.
    for (float value : {huge, -huge, nan, inf, -inf, 2000.0f, -2000.0f}) {
        const Position far(value, value);
        const Position near(1.0f, 1.0f);
        Canvas.RenderRectangle(near, far, Red, true);
        Canvas.RenderEllipse(far, near, Red, true);
        const std::vector<Position> points = {far, near, Position(value, 1.0f)};
        Canvas.RenderPolygon(points, 3, Red, true);
        // The value serves as the thickness too, which makes it negative, infinite or not a number
        // in some rounds.
        Canvas.RenderLine(near, far, Red, value);
        Canvas.Erase(far, value, value);
        Canvas.DrawBitMap(source, far, Position(value, value));
        Canvas.RenderText(far, "far", Black, White);
        // 300 characters is more than the 254 that a single item of an X text request can hold.
        Canvas.RenderText(near, far, std::string(300, 'x'), Black, White);
    }
    FlushToolkit(); // an X error would have ended this program
    EXPECT_EQ(Canvas.GetStatus(), WindowOpen);
    XFreePixmap(display, source);
}

// Where the text block lands, from the font's own metrics.
struct TextBlock {
    int x;
    int baseline;
    int width;
};

// The same window, with a step run from a timer callback, as the pump dispatches it: what a
// callback draws is shown when its dispatch ends.
class DrawingFromACallback : public DrawingWindow {
protected:
    // Stores the step, makes the timer due at once and pumps. RunStep empties Step when it runs,
    // so a Step that still holds something afterwards means that the timer did not fire.
    void RunInCallback(std::function<void()> step) {
        Step = std::move(step);
        Canvas.SetTimerCallback(RunStep);
        Canvas.StartTimer(0);
        SyncAndPump();
        EXPECT_FALSE(Step) << "the callback did not run";
    }
    // The canvas's pixel at (x, y), as the server has it after every toolkit request.
    unsigned long Shown(int x, int y) {
        FlushToolkit();
        return Client.PixelAt(CanvasId, x, y);
    }
    // Static, because the timer takes a callback without an object; Step and Timed carry what it
    // needs.
    static int RunStep() {
        // Stopped before the step runs: drawing calls pump, and a timer that is still due could
        // call RunStep again from inside the step.
        Timed->StopTimer();
        const std::function<void()> step = std::move(Step);
        // A moved-from std::function may still hold something, so it is emptied explicitly for the
        // check in RunInCallback.
        Step = nullptr;
        step();
        return 0;
    }
    void SetUp() override {
        DrawingWindow::SetUp();
        Timed = &Canvas;
    }
    static inline std::function<void()> Step;
    static inline SimpleWindow* Timed = nullptr;
};

TEST_F(DrawingFromACallback, what_a_callback_draws_reaches_the_window_when_its_dispatch_ends) {
    // Starts at -1, so that a step that never ran cannot pass for one that found no red pixels.
    int duringCallback = -1;
    RunInCallback([&] {
        Canvas.RenderRectangle(Position(1.0f, 2.0f), Position(3.0f, 3.0f), Red, false);
        Canvas.RenderEllipse(Position(5.0f, 5.0f), Position(8.0f, 7.0f), Blue, true);
        // Inside the callback the window must not show the rectangle yet, while the copy already
        // holds all of it.
        duringCallback = OnWindow().Count(ColorTable[Red]);
        EXPECT_EQ(InCopy().Count(ColorTable[Red]), 71 * 36);
    });
    EXPECT_EQ(duringCallback, 0);
    const Image image = Drawn();
    EXPECT_EQ(image.Count(ColorTable[Red]), 71 * 36);
    EXPECT_GT(image.Count(ColorTable[Blue]), 0);
}

TEST_F(DrawingFromACallback, a_window_opened_by_a_callback_comes_after_what_it_drew_before) {
    SimpleWindow second("Second", 3.0f, 3.0f, Position(12.0f, 1.0f));
    unsigned long beforeOpen = 0;
    RunInCallback([&] {
        Canvas.RenderRectangle(Position(1.0f, 2.0f), Position(3.0f, 3.0f), Red, false);
        ASSERT_EQ(second.Open(), WindowOpen);
        // (50, 80) lies inside the rectangle, which spans 35 to 105 across and 70 to 105 down. It
        // is read inside the callback, so opening the second window has to bring out the drawing
        // that was held back.
        beforeOpen = Shown(50, 80);
        second.Close();
    });
    // beforeOpen keeps its 0 if the step stops at the failed Open, since ASSERT_EQ leaves the
    // lambda and not the test.
    EXPECT_EQ(beforeOpen, ColorTable[Red]);
}

TEST_F(DrawingFromACallback, a_window_deleted_after_drawing_is_not_shown_and_others_are) {
    RunInCallback([&] {
        SimpleWindow* gone = new SimpleWindow("Gone", 3.0f, 3.0f, Position(12.0f, 1.0f));
        ASSERT_EQ(gone->Open(), WindowOpen);
        gone->RenderRectangle(Position(0.0f, 0.0f), Position(2.0f, 2.0f), Blue, false);
        Canvas.RenderRectangle(Position(1.0f, 2.0f), Position(3.0f, 3.0f), Red, false);
        // Deleted while its drawing still waits to be shown. The end of the dispatch must no
        // longer touch this window, and must still show what was drawn on Canvas.
        delete gone;
    });
    EXPECT_EQ(Drawn().Count(ColorTable[Red]), 71 * 36);
}

// What a program draws on the window with Xlib, once it has asked for the window's identifier,
// keeps its order with the toolkit's drawing: (x, y), and the colour the window shows there.
struct Mixed {
    const char* name;
    // Whether the identifier is also asked for before the callback, and not just inside it right
    // before the Xlib drawing.
    bool identifierFirst;
    bool xlibFirst;
    int x;
    int y;
    color shown;
};

class DrawingWithXlibToo : public DrawingFromACallback,
                           public testing::WithParamInterface<Mixed> {};

TEST_P(DrawingWithXlibToo, keeps_the_order_of_the_programs_own_drawing) {
    const Mixed& mixed = GetParam();
    // Asking in advance checks that the toolkit goes on keeping the order in later dispatches, not
    // just in the one in which it was asked.
    unsigned long window = mixed.identifierFirst ? WinManager.GetWindow(&Canvas) : 0;
    RunInCallback([&] {
        // A red ellipse in the box (1, 1) to (5, 5) cm, and a blue square at its centre.
        const auto toolkit = [&] {
            Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(5.0f, 5.0f), Red, false);
        };
        const auto xlib = [&] {
            window = WinManager.GetWindow(&Canvas);
            GC context = GetGraphicsContext(window, ColorTable[Blue], ColorTable[White]);
            // Fills pixels 0 to 139 both ways. That takes in the ellipse's centre at (105, 105)
            // and also (38, 38), in the corner of the ellipse's box but outside its curve.
            XFillRectangle(display, window, context, 0, 0, 140, 140);
            XFreeGC(display, context);
        };
        if (mixed.xlibFirst) {
            xlib();
            toolkit();
        } else {
            toolkit();
            xlib();
        }
    });
    // When the toolkit draws last, copying the ellipse's whole box from the backing pixmap would
    // turn (38, 38) white. The blue has to stay there, so just the shape may reach the window.
    EXPECT_EQ(Shown(mixed.x, mixed.y), ColorTable[mixed.shown]);
    // The copy holds the toolkit's drawing alone.
    EXPECT_EQ(InCopy().At(mixed.x, mixed.y),
              mixed.x > 40 && mixed.y > 40 ? ColorTable[Red] : ColorTable[White]);
}

// The points tell the cases apart: (105, 105) shows who drew last, and (38, 38) whether the
// toolkit leaves pixels beside its shape alone. The lambda makes each name part of the test's
// name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawingWithXlibToo,
    testing::Values(Mixed{"xlib_after_the_toolkit_covers_it", false, false, 105, 105, Blue},
                    Mixed{"xlib_after_with_the_identifier_asked_earlier", true, false, 105, 105,
                          Blue},
                    Mixed{"the_toolkit_after_xlib_covers_it", false, true, 105, 105, Red},
                    Mixed{"beside_the_toolkits_shape_xlib_stays", false, true, 38, 38, Blue},
                    Mixed{"beside_it_with_the_identifier_asked_earlier", true, true, 38, 38, Blue}),
    [](const testing::TestParamInfo<Mixed>& one) { return std::string(one.param.name); });

// Loads the font for itself, so that expected places come from the server's metrics and not from
// the toolkit. SetUp fails where "9x15" is missing, which is why the NoFont cases use
// DrawingWindow.
class TextInWindow : public DrawingWindow {
protected:
    void SetUp() override {
        DrawingWindow::SetUp();
        Font = XLoadQueryFont(display, "9x15");
        ASSERT_NE(Font, nullptr);
    }
    void TearDown() override {
        // Freed before the base class closes the window and discards the remaining events.
        XFreeFont(display, Font);
        DrawingWindow::TearDown();
    }
    // The text's background block as it must appear: w / 2 left of the centre, the baseline
    // (ascent + descent) / 2 below it, both halvings rounding down.
    Rectangle ExpectedBlock(int centreX, int centreY, int characters) const {
        // Each character of this font is 9 pixels wide. For 22 characters centred on (175, 87) the
        // width is 198 and the left edge 175 - 99 = 76; with a height of 15 the baseline is 87 + 7
        // = 94.
        const int width = 9 * characters;
        const int height = Font->ascent + Font->descent;
        const int baseline = centreY + height / 2;
        return {centreX - width / 2, baseline - Font->ascent, width, height};
    }
    XFontStruct* Font = nullptr;
};

// Compares field by field, so that a failure shows which of the four values is wrong.
void ExpectSameRectangle(const Rectangle& actual, const Rectangle& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

TEST_F(TextInWindow, text_in_a_box_is_centred_on_the_box_with_its_baseline_below_the_middle) {
    ASSERT_EQ(Font->ascent + Font->descent, 15); // an odd height: 7 pixels below the centre
    Canvas.RenderText(Position(3.0f, 2.0f), Position(7.0f, 3.0f), "namaste QT207 students", Black,
                      Yellow);
    const Image image = Drawn();
    // The centre (5 cm, 2.5 cm) is the pixel (175, 87): 87.5 truncated.
    const Rectangle block = ExpectedBlock(175, 87, 22);
    EXPECT_EQ(block.x, 76);
    EXPECT_EQ(block.y + Font->ascent, 94);
    const Rectangle painted = {block.x, block.y, block.width, block.height};
    // Yellow and black together fill the block, so the background is painted behind the glyphs
    // without gaps.
    EXPECT_EQ(image.Count(ColorTable[Yellow]) + image.Count(BlackValue, painted),
              block.width * block.height);
    const Rectangle glyphs = image.Bounds(BlackValue);
    EXPECT_GE(glyphs.x, block.x);
    EXPECT_LE(glyphs.x + glyphs.width, block.x + block.width);
    EXPECT_GE(glyphs.y, block.y);
    EXPECT_LE(glyphs.y + glyphs.height, block.y + block.height);
    // Nothing outside the block may change, so the rest of the window is still white.
    EXPECT_EQ(image.Count(WhiteValue), 350 * 280 - block.width * block.height);
}

TEST_F(TextInWindow, the_box_and_point_forms_place_text_alike) {
    Canvas.RenderText(Position(3.0f, 2.0f), Position(7.0f, 3.0f), "alike", Black, Cyan);
    const Image box = Drawn();
    Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
    // (5, 2.5) is the centre of the box from (3, 2) to (7, 3), so the point form must land on the
    // same pixels.
    Canvas.RenderText(Position(5.0f, 2.5f), std::string("alike"), Black, Cyan);
    EXPECT_EQ(Drawn().pixels, box.pixels);
    Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
    Canvas.RenderText(Position(3.0f, 2.0f), Position(7.0f, 3.0f), std::string("alike"), Black,
                      Cyan);
    EXPECT_EQ(Drawn().pixels, box.pixels);
}

TEST_F(TextInWindow, text_wider_than_its_box_spreads_evenly_past_both_sides) {
    Canvas.RenderText(Position(4.0f, 3.0f), Position(6.0f, 4.0f), std::string(30, 'm'), Blue,
                      Green);
    const Image image = Drawn();
    // The box is 70 pixels wide and the text 270. Centred on 175, it starts at 40 and ends at 310,
    // 100 pixels past the box on each side.
    ExpectSameRectangle(image.Bounds(ColorTable[Green]), ExpectedBlock(175, 122, 30));
}

TEST_F(TextInWindow, the_string_forms_draw_every_byte_and_the_pointer_forms_stop_at_zero) {
    // The length is given because the literal would otherwise end at its zero byte. The string
    // form draws 5 cells, 45 pixels, and the pointer form just "ab", 18 pixels.
    const std::string withZero("ab\0cd", 5);
    Canvas.RenderText(Position(5.0f, 2.0f), withZero, Black, Yellow);
    Canvas.RenderText(Position(5.0f, 4.0f), withZero.c_str(), Black, Cyan);
    const Image image = Drawn();
    ExpectSameRectangle(image.Bounds(ColorTable[Yellow]), ExpectedBlock(175, 70, 5));
    ExpectSameRectangle(image.Bounds(ColorTable[Cyan]), ExpectedBlock(175, 140, 2));
}

TEST_F(TextInWindow, empty_and_null_texts_draw_nothing) {
    Canvas.RenderText(Position(5.0f, 2.0f), "", Black, Red);
    Canvas.RenderText(Position(5.0f, 2.0f), std::string(), Black, Red);
    Canvas.RenderText(Position(5.0f, 2.0f), static_cast<const char*>(nullptr), Black, Red);
    Canvas.RenderText(Position(1.0f, 1.0f), Position(3.0f, 3.0f), static_cast<const char*>(nullptr),
                      Black, Red);
    // Not even the red background block may appear, as a text without characters has no width.
    EXPECT_EQ(Drawn().Count(WhiteValue), 350 * 280);
}

TEST_F(TextInWindow, text_covers_earlier_drawing_inside_its_block) {
    Canvas.RenderRectangle(Position(0.0f, 0.0f), Position(10.0f, 8.0f), Red, false);
    Canvas.RenderText(Position(5.0f, 4.0f), "over", Black, White);
    const Image image = Drawn();
    // The ground is red, so the white bounds are exactly the block that the text painted over it.
    ExpectSameRectangle(image.Bounds(WhiteValue), ExpectedBlock(175, 140, 4));
}

TEST_F(TextInWindow, Scale37_the_worked_example_places_the_text_at_86_and_99) {
    ASSERT_EQ(PixelsPerCentimeter, 37.0f);
    Canvas.RenderText(Position(3.0f, 2.0f), Position(7.0f, 3.0f), "namaste QT207 students", Black,
                      Yellow);
    FlushToolkit();
    // At this scale the window is 370 × 296 pixels. Drawn() compares against a fixed 350 × 280
    // area of the copy, so the window is captured directly here.
    const Image image = Client.Capture(CanvasId, 0, 0, 370, 296);
    const Rectangle block = image.Bounds(ColorTable[Yellow]);
    // The centre is 5 × 37 = 185 across and 92.5, truncated to 92, down. Half of the 198 pixels to
    // the left gives 86, and 7 pixels down gives the baseline 99.
    EXPECT_EQ(block.x, 86);
    EXPECT_EQ(block.y + Font->ascent, 99);
    EXPECT_EQ(block.width, 198);
}

TEST_F(DrawingWindow, NoFont_text_without_its_font_reports_closes_the_windows_and_draws_nothing) {
    Canvas.SetTimerCallback(CountTick);
    Canvas.StartTimer(0);
    Ticks = 0;
    const std::string written =
        StdoutOf([&] { Canvas.RenderText(Position(5.0f, 2.0f), "lost", Black, Yellow); });
    EXPECT_EQ(written, "Unable to load the desired font: 9x15\n");
    EXPECT_EQ(Ticks, 0); // no pump
    // Read before the pump below, since that pump closes the window and there would be nothing
    // left to capture.
    EXPECT_EQ(Drawn().Count(ColorTable[Yellow]), 0);
    // The failure does not close the window by itself: the next pump does, and ApiEnd is called
    // once.
    SyncAndPump();
    EXPECT_EQ(Canvas.GetStatus(), WindowClosed);
    EXPECT_EQ(ApiEndCalls, 1);
}

TEST_F(DrawingWindow, NoFont_every_text_tries_the_font_again_and_reports_it_missing) {
    const std::string written = StdoutOf([&] {
        Canvas.RenderText(Position(5.0f, 2.0f), "once", Black, Yellow);
        Canvas.RenderText(Position(5.0f, 2.0f), "twice", Black, Yellow);
    });
    // Two lines, one a text: the first failure is not remembered, and a termination already under
    // way does not silence the second report.
    EXPECT_EQ(written, "Unable to load the desired font: 9x15\n"
                       "Unable to load the desired font: 9x15\n");
    // Lets the termination take its course inside this test, so that it is not left waiting for a
    // later pump.
    SyncAndPump();
}

} // namespace
