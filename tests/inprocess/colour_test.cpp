// Colours beyond the eight, outlines of their own and Clear, read back from the server: each
// colour in the pixel the server gives it (exact on a 24-bit screen, the nearest on a 16-bit one
// and on an 8-bit PseudoColor one), the nearest cell of a full colour map, outlines by their
// pixels, and the new calls on a window never opened. Runs at 35 pixels a centimetre.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "WindowTesting.h"

namespace {

// Named while the globals are built, before the display is open: looked up when drawn.
const color Early = NamedColor("dark slate blue");

// The pixel the test's own connection gets for the colour: what the toolkit's must be.
unsigned long ServerPixel(const XClient& client, unsigned int red, unsigned int green,
                          unsigned int blue) {
    // X colour amounts run to 65535, and multiplying by 257 repeats the byte in both halves, so
    // 255 becomes 65535 and 128 becomes 32896. A plain shift by eight bits would leave white short
    // of full brightness.
    XColor wanted = {};
    wanted.red = static_cast<unsigned short>(red * 257);
    wanted.green = static_cast<unsigned short>(green * 257);
    wanted.blue = static_cast<unsigned short>(blue * 257);
    wanted.flags = DoRed | DoGreen | DoBlue;
    Display* dpy = client.Connection();
    // XAllocColor hands out shared read-only cells, so two clients that ask for the same colour
    // get the same pixel even on an 8-bit map. A refusal gives a value with every bit set, which
    // shows up as a mismatch, where a zero could pass for a real pixel.
    return XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &wanted) != 0 ? wanted.pixel
                                                                                    : ~0ul;
}

// An open window 10 cm × 8 cm, white, drawn on and read back.
class ColourWindow : public OpenWindowTest {
protected:
    // At 35 pixels a centimetre the drawing area is 350 × 280 pixels, and each pixel place in the
    // tests below follows from that scale.
    ColourWindow() : OpenWindowTest("Colours", 10.0f, 8.0f, Position(1.0f, 1.0f)) {}
};

// The colour is kept as a function so that it is made inside the test, where standard error is
// being captured. The three amounts are what the server should be asked for in the end, after any
// clamping or name lookup.
struct ColourCase {
    const char* name;
    std::function<color()> make;
    unsigned int red, green, blue;
};

// The names follow the X colour database, not the web's list: grey is 190 on each channel here,
// where the web has 128. Out of range amounts are clamped, so 300, -5, 128 is expected as 255, 0,
// 128, and "#102030" is read as hexadecimal pairs, giving 16, 32, 48.
const ColourCase Colours[] = {
    {"Rgb", [] { return Rgb(255, 128, 0); }, 255, 128, 0},
    {"Rgb past its ends", [] { return Rgb(300, -5, 128); }, 255, 0, 128},
    {"orange", [] { return NamedColor("orange"); }, 255, 165, 0},
    {"pink", [] { return NamedColor("pink"); }, 255, 192, 203},
    {"brown", [] { return NamedColor("brown"); }, 165, 42, 42},
    {"purple", [] { return NamedColor("purple"); }, 160, 32, 240},
    {"grey", [] { return NamedColor("grey"); }, 190, 190, 190},
    {"gray", [] { return NamedColor("gray"); }, 190, 190, 190},
    {"sky blue", [] { return NamedColor("sky blue"); }, 135, 206, 235},
    {"SkyBlue in another case", [] { return NamedColor("SKYBLUE"); }, 135, 206, 235},
    {"a web colour", [] { return NamedColor("#102030"); }, 16, 32, 48},
    {"a name given before the display opened", [] { return Early; }, 72, 61, 139},
    {"one of the eight by name", [] { return NamedColor("red"); }, 255, 0, 0},
};

TEST_F(ColourWindow, each_colour_draws_in_the_pixel_the_server_gives_it) {
    // Only at this depth can the pixel be worked out by hand, so the last check in the loop is
    // skipped on other screens.
    const bool trueColour24 = DefaultDepth(display, ScreenNbr) == 24;
    for (const ColourCase& c : Colours) {
        SCOPED_TRACE(c.name);
        color colour = Black;
        const std::string said = StderrOf([&] { colour = c.make(); });
        // The comparison is exact, so just one hint may appear although two amounts are out of
        // range: it speaks of red's 300 and leaves out green's -5.
        if (std::string(c.name) == "Rgb past its ends") {
            EXPECT_EQ(said, "Quillby hint: Rgb was given 300 for red: each amount is from 0 to "
                            "255, so 255 is used.\n");
        }
        // The three shapes lie apart so that each can be probed alone. The rectangle runs from
        // pixel 35 to 70, so (52, 52) is near its middle; the line runs from 105 to 175 and is 7
        // pixels thick, so (140, 52) is on it; the text starts at (210, 35), inside the area
        // counted below.
        Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), colour, false);
        Canvas.RenderLine(Position(3.0f, 1.5f), Position(5.0f, 1.5f), colour, 0.2f);
        Canvas.RenderText(Position(6.0f, 1.0f), "x", White, colour);
        const Image drawn = Drawn();
        const unsigned long expected = ServerPixel(Client, c.red, c.green, c.blue);
        EXPECT_EQ(drawn.At(52, 52), expected) << "rectangle";
        EXPECT_EQ(drawn.At(140, 52), expected) << "line";
        EXPECT_GT(drawn.Count(expected, {200, 20, 30, 30}), 0) << "text background";
        if (trueColour24) {
            // This also checks the helper itself, since the other comparisons only show that two
            // connections agree. For 255, 128, 0 the pixel must be 0xFF8000.
            EXPECT_EQ(expected, (c.red << 16) | (c.green << 8) | c.blue);
        }
    }
}

TEST_F(ColourWindow, the_eight_keep_their_pixels_whichever_way_they_are_named) {
    // Pure red asked for by its amounts must end in the very pixel that the table holds for Red,
    // so the two rectangles, centred near x 52 and x 122, cannot be told apart.
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Rgb(255, 0, 0), false);
    Canvas.RenderRectangle(Position(3.0f, 1.0f), Position(4.0f, 2.0f), Red, false);
    const Image drawn = Drawn();
    EXPECT_EQ(drawn.At(52, 52), ColorTable[Red]);
    EXPECT_EQ(drawn.At(122, 52), ColorTable[Red]);
    EXPECT_EQ(Red, 2) << "the eight keep their values";
}

TEST_F(ColourWindow, an_unknown_name_draws_nothing_and_says_so_once) {
    const color wrong = NamedColor("oragne");
    // The toolkit is flushed and the serial read after NamedColor has returned, so neither earlier
    // drawing nor anything that call sends is counted against the drawing below.
    FlushToolkit();
    const unsigned long before = NextRequestSerial();
    // The ellipse is drawn twice and must hint once, while Clear still gives its own hint: the
    // same wrong colour is reported once for each of the two operations.
    const std::string said = StderrOf([&] {
        Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(2.0f, 2.0f), wrong, false);
        Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(2.0f, 2.0f), wrong, false);
        Canvas.Clear(wrong);
    });
    EXPECT_EQ(NextRequestSerial(), before) << "nothing drawn";
    EXPECT_EQ(said, "Quillby hint: RenderEllipse was given NamedColor(\"oragne\"), a name the X "
                    "colour database does not have, and draws nothing: use a name such as "
                    "\"orange\" or \"sky blue\", or Rgb(red, green, blue).\n"
                    "Quillby hint: Clear was given NamedColor(\"oragne\"), a name the X colour "
                    "database does not have, and draws nothing: use a name such as \"orange\" or "
                    "\"sky blue\", or Rgb(red, green, blue).\n");
}

TEST_F(ColourWindow, clear_fills_the_whole_window_and_its_copy) {
    // A shape is drawn first so that Clear has something to cover. Counting every pixel of the
    // window then leaves no room for an uncleared edge, and Drawn() holds the backing copy to the
    // same picture.
    Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(4.0f, 3.0f), Red, true);
    Canvas.Clear(Rgb(10, 20, 30));
    const Image drawn = Drawn();
    const unsigned long expected = ServerPixel(Client, 10, 20, 30);
    EXPECT_EQ(drawn.Count(expected), drawn.width * drawn.height);
}

// A rectangle of 140 × 105 pixels from (35, 35), outlined 14 pixels wide.
class Outlines : public ColourWindow {
protected:
    // The corners and the pixel numbers below describe one shape at 35 pixels a centimetre: 4 cm
    // is 140, 3 cm is 105 and a 0.4 cm line is 14. Change one and the others must follow.
    const Position UpperLeft{1.0f, 1.0f};
    const Position LowerRight{5.0f, 4.0f};
    const int Left = 35, Top = 35, Width = 140, Height = 105, Line = 14;
    // This is the area from (21, 21), 168 × 133 pixels. A centred line reaches only 7 pixels
    // beyond the edge, so the 14 pixel margin also catches an outline that strays outwards. It is
    // computed from the members above and must be declared after them.
    const Rectangle Around{Left - Line, Top - Line, Width + 2 * Line, Height + 2 * Line};
};

TEST_F(Outlines, a_wide_outline_is_centred_on_the_edge_in_its_own_colour) {
    Canvas.RenderRectangle(UpperLeft, LowerRight, Rgb(0, 200, 0), Rgb(0, 0, 150), 0.4f);
    const Image drawn = Drawn();
    const unsigned long outline = ServerPixel(Client, 0, 0, 150);
    const unsigned long fill = ServerPixel(Client, 0, 200, 0);
    // The outline is the outer 154 × 119 rectangle less the inner 126 × 91 one: 18326 - 11466 =
    // 6860 pixels, the same as 2 * 14 * 245. The fill must be exactly the 11466 pixels inside.
    EXPECT_EQ(drawn.Count(outline, Around), 2 * Line * (Width + Height));
    EXPECT_EQ(drawn.Count(fill, Around), (Width - Line) * (Height - Line));
    const Rectangle bounds = drawn.Bounds(outline);
    // Half of the line lies outside the edge, so the painted bounds start at 28, not 35, and are
    // one whole line wider and higher than the rectangle.
    EXPECT_EQ(bounds.x, Left - Line / 2);
    EXPECT_EQ(bounds.y, Top - Line / 2);
    EXPECT_EQ(bounds.width, Width + Line);
    EXPECT_EQ(bounds.height, Height + Line);
}

TEST_F(Outlines, an_outline_alone_leaves_what_lies_inside) {
    Canvas.RenderRectangle(Position(2.0f, 2.0f), Position(3.0f, 3.0f), Yellow, false);
    Canvas.RenderRectangleOutline(UpperLeft, LowerRight, Magenta, 0.4f);
    Canvas.RenderEllipseOutline(Position(6.0f, 1.0f), Position(9.0f, 4.0f), Magenta, 0.4f);
    const Image drawn = Drawn();
    EXPECT_EQ(drawn.Count(ColorTable[Magenta], Around), 2 * Line * (Width + Height));
    // The yellow square goes from pixel 70 to 105 with both ends painted, hence 36 a side and not
    // 35. It lies wholly inside the magenta outline, so a lost pixel means that the outline call
    // filled its inside.
    EXPECT_EQ(drawn.Count(ColorTable[Yellow]), 36 * 36);
    EXPECT_EQ(drawn.At(262, 87), ColorTable[White]) << "the ellipse's middle";
    // Across the ellipse's middle row: two bands of the line's width, a pixel either way.
    const int band = drawn.Count(ColorTable[Magenta], {200, 87, 130, 1});
    // The row crosses the left and the right side of the ellipse, 14 pixels each, so 28 are
    // expected; the tolerance allows for the rounding of a curve.
    EXPECT_NEAR(band, 2 * Line, 2);
}

TEST_F(Outlines, a_thin_outline_is_one_pixel_on_every_edge) {
    Canvas.RenderRectangleOutline(UpperLeft, LowerRight, Blue, 0.0f);
    const Image drawn = Drawn();
    // A thickness of zero must still draw. The edge passes through 141 × 106 pixels, and 2 * (141
    // + 106) less the four corners counted twice is 490, which equals 2 * (140 + 105).
    EXPECT_EQ(drawn.Count(ColorTable[Blue]), 2 * (Width + Height));
}

TEST_F(Outlines, a_polygons_outline_joins_at_its_first_corner_as_at_the_others) {
    const std::vector<Position> square = {UpperLeft, Position(5.0f, 1.0f), LowerRight,
                                          Position(1.0f, 4.0f)};
    // The rectangle's outline is the model, since its four corners are all joined. A polygon drawn
    // as an open path would leave a notch at its first corner, and the pictures would differ.
    Canvas.RenderRectangleOutline(UpperLeft, LowerRight, Red, 0.4f);
    const Image rectangle = Drawn();
    // Without this the rectangle's outline would still be on the window and would hide a gap in
    // the polygon's.
    Canvas.Clear();
    Canvas.RenderPolygonOutline(square, 4, Red, 0.4f);
    EXPECT_EQ(Drawn().pixels, rectangle.pixels);
}

TEST(NeverOpened, the_new_calls_on_a_window_never_opened_hint_and_draw_nothing) {
    SimpleWindow never("Unopened", 4.0f, 3.0f, Position(1.0f, 1.0f));
    const std::vector<Position> corners = {Position(1.0f, 1.0f), Position(2.0f, 1.0f),
                                           Position(1.0f, 2.0f)};
    const Picture none;
    // The name beside each call becomes part of the expected hint, so it must be spelt as the
    // method is. The picture calls get an empty Picture, and the exact comparison shows that the
    // unopened window is what gets reported.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"RenderRectangle",
         [&] { never.RenderRectangle(corners[0], corners[2], Red, Blue, 0.1f); }},
        {"RenderEllipseOutline",
         [&] { never.RenderEllipseOutline(corners[0], corners[2], Blue, 0.1f); }},
        {"RenderPolygonOutline", [&] { never.RenderPolygonOutline(corners, 3, Blue, 0.1f); }},
        {"Clear", [&] { never.Clear(Rgb(1, 2, 3)); }},
        {"RenderTextAt", [&] { never.RenderTextAt(corners[0], "x", Blue); }},
        {"DrawPictureRotated", [&] { never.DrawPictureRotated(none, corners[0], 30.0f); }},
        {"DrawPictureFlipped", [&] { never.DrawPictureFlipped(none, corners[0], true, false); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        FlushToolkit();
        // The serial is read afresh for each call, so an unwanted request is pinned to the call
        // that sent it.
        const unsigned long before = NextRequestSerial();
        EXPECT_EQ(StderrOf(call.second), std::string("Quillby hint: ") + call.first +
                                             " on window \"Unopened\", which was never opened, "
                                             "draws nothing: call its Open() first.\n");
        EXPECT_EQ(NextRequestSerial(), before);
    }
    // Asking for the mouse has a wording of its own: it speaks of a window that is not open and of
    // the value given back, not of drawing.
    EXPECT_EQ(StderrOf([&] { never.GetMousePosition(); }),
              "Quillby hint: GetMousePosition on window \"Unopened\", which is not open, gives "
              "(0, 0): ask while it is open.\n");
}

TEST_F(ColourWindow, the_mouse_is_where_the_pointer_is_and_the_screen_its_size) {
    const Rectangle placed = Client.RootGeometry(CanvasId);
    Client.MoveTo(placed.x + 70, placed.y + 105);
    // The pointer is moved on the test's connection and asked for on the toolkit's. The server
    // must have handled the move before the question arrives, or the old place could be read.
    Client.Sync();
    const Position mouse = Canvas.GetMousePosition();
    EXPECT_FLOAT_EQ(mouse.GetXDistance(), 2.0f);
    EXPECT_FLOAT_EQ(mouse.GetYDistance(), 3.0f);
    // Going 35 pixels left of the window's origin must give -1 cm, so places outside are neither
    // clamped to the edge nor turned into zero.
    Client.MoveTo(placed.x - 35, placed.y + 35);
    Client.Sync();
    EXPECT_FLOAT_EQ(Canvas.GetMousePosition().GetXDistance(), -1.0f) << "left of the window";
    EXPECT_FLOAT_EQ(Canvas.GetScreenWidth(), d_to_l(Client.ScreenWidth()));
    EXPECT_FLOAT_EQ(Canvas.GetScreenHeight(), d_to_l(Client.ScreenHeight()));
}

// Another client holds every free cell of the 8-bit colour map.
class FullColourMap : public ColourWindow {
protected:
    void SetUp() override {
        // The window is opened before the map is filled, so what the toolkit allocates while
        // opening it still finds free cells.
        ColourWindow::SetUp();
        Display* dpy = Client.Connection();
        const Colormap map = DefaultColormap(dpy, DefaultScreen(dpy));
        unsigned long cell = 0;
        std::vector<XColor> greys;
        // Cells are taken one at a time until the server refuses, so not even a single free one
        // remains. They are private read-write cells, which the server does not share, so the
        // toolkit cannot be given one of them either.
        while (XAllocColorCells(dpy, map, XFalse, nullptr, 0, &cell, 1) != 0) {
            // The step of 997 spreads the greys over the whole range and wraps round, the first
            // ones being 0, 997 and 1994, so that cells differ and a nearest one can be told from
            // the rest.
            const unsigned short level = static_cast<unsigned short>((greys.size() * 997) % 65536);
            greys.push_back({cell, level, level, level, DoRed | DoGreen | DoBlue, 0});
        }
        XStoreColors(dpy, map, greys.data(), static_cast<int>(greys.size()));
        Client.Sync();
    }
    // The cell nearest the colour, as the sum of the squared differences measures it.
    unsigned long NearestCell(unsigned int red, unsigned int green, unsigned int blue) {
        Display* dpy = Client.Connection();
        // Asking for 256 cells assumes an 8-bit map, where the pixel is the index into it.
        std::vector<XColor> cells(256);
        for (unsigned long pixel = 0; pixel < cells.size(); ++pixel) {
            cells[pixel].pixel = pixel;
        }
        XQueryColors(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), cells.data(), 256);
        unsigned long nearest = 0;
        double best = 1e30;
        for (const XColor& cellColour : cells) {
            // The amounts are scaled to 16 bits as the server gives them. Working in double keeps
            // negative differences right and leaves room for squares of more than four thousand
            // million.
            const double r = cellColour.red - red * 257.0, g = cellColour.green - green * 257.0,
                         b = cellColour.blue - blue * 257.0;
            // The comparison is strict, so of two cells equally near, the one with the lower pixel
            // wins.
            if (r * r + g * g + b * b < best) {
                best = r * r + g * g + b * b;
                nearest = cellColour.pixel;
            }
        }
        return nearest;
    }
};

TEST_F(FullColourMap, a_colour_that_cannot_be_had_draws_in_the_nearest_cell_with_one_hint) {
    // Two different colours are refused, but the expected text holds the hint once.
    const std::string said = StderrOf([&] {
        Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Rgb(250, 20, 200),
                               false);
        Canvas.RenderRectangle(Position(3.0f, 1.0f), Position(4.0f, 2.0f), Rgb(20, 250, 90), false);
    });
    const Image drawn = Drawn();
    EXPECT_EQ(drawn.At(52, 52), NearestCell(250, 20, 200));
    EXPECT_EQ(drawn.At(122, 52), NearestCell(20, 250, 90));
    EXPECT_EQ(said, "Quillby hint: the screen's colour map is full, so colours from Rgb and "
                    "NamedColor are drawn in the nearest colour it holds: use fewer colours, or "
                    "close programs that use many.\n");
}

// The drawing log, when QUILLBY_TRACE names a file: the colours as red, green and blue, and a
// text's size and anchor.
TEST_F(ColourWindow, the_drawing_log_gives_colours_beyond_the_eight_as_red_green_and_blue) {
    const char* path = std::getenv("QUILLBY_TRACE");
    if (path == nullptr) {
        GTEST_SKIP() << "QUILLBY_TRACE is not set";
    }
    Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(2.0f, 2.0f), NamedColor("orange"), true);
    Canvas.RenderRectangleOutline(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Rgb(1, 2, 3), 0.5f);
    Canvas.Clear(Blue);
    Canvas.SetTextSize(1.0f);
    Canvas.RenderTextAt(Position(1.0f, 1.0f), "Hi", Red);
    Canvas.SetTextSize(0.0f);
    // The log is read while the toolkit is still running, so each line has to be in the file by
    // the time its drawing call returns.
    std::ifstream log(path);
    std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::string window = "\"window\":\"Colours\",\"window_size\":[10,8]";
    for (const std::string& line : {
             "{\"operation\":\"ellipse\"," + window +
                 ",\"from\":[1,1],\"to\":[2,2],\"colour\":[255,165,0],\"border\":true}\n",
             "{\"operation\":\"rectangle\"," + window +
                 ",\"from\":[1,1],\"to\":[2,2],\"outline\":[1,2,3],\"thickness\":0.5}\n",
             "{\"operation\":\"clear\"," + window + ",\"colour\":\"blue\"}\n",
             "{\"operation\":\"text\"," + window +
                 ",\"at\":[1,1],\"text\":\"Hi\",\"colour\":\"red\",\"background\":null,"
                 "\"text_size\":1,\"anchor\":\"corner\"}\n",
         }) {
        // Each line is looked for anywhere in the file, so lines logged by other tests do no harm
        // and the order of the four is not checked.
        EXPECT_NE(all.find(line), std::string::npos) << line;
    }
}

} // namespace
