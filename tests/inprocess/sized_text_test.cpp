// Text at a size, bold, in lines, at a corner and without its block, read back from the server:
// each size and script against the same text drawn by the test's own Xft in the font it must
// come from, its measured width and height exactly the block's, and "\n" two lines each drawn
// as it is alone. Runs at 35 pixels a centimetre.
// GoogleTest first: Xlib's macros (None) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#define Picture XRenderPictureId
#include <X11/Xft/Xft.h>
#undef Picture

#include <functional>
#include <string>

#include "WindowTesting.h"

namespace {

// The text drawn by the test's own connection with Xft in the family at the pixel size, black
// on white, its baseline's left end at (x, baseline) of a width × height picture.
Image XftPicture(const XClient& client, const char* family, int pixels, bool bold,
                 const std::string& text, int width, int height, int x, int baseline) {
    Display* dpy = client.Connection();
    const int screen = DefaultScreen(dpy);
    XftFont* font =
        XftFontOpen(dpy, screen, XFT_FAMILY, XftTypeString, family, XFT_PIXEL_SIZE, XftTypeDouble,
                    static_cast<double>(pixels), XFT_WEIGHT, XftTypeInteger,
                    bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, XFT_ANTIALIAS, XftTypeBool, FcTrue,
                    FC_HINTING, XftTypeBool, FcTrue, FC_HINT_STYLE, XftTypeInteger, FC_HINT_SLIGHT,
                    XFT_RGBA, XftTypeInteger, FC_RGBA_NONE, nullptr);
    const Pixmap pixmap = XCreatePixmap(dpy, client.Root(), static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), DefaultDepth(dpy, screen));
    GC context = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, context, WhitePixel(dpy, screen));
    XFillRectangle(dpy, pixmap, context, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XftDraw* draw =
        XftDrawCreate(dpy, pixmap, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
    XftColor black;
    black.pixel = BlackPixel(dpy, screen);
    black.color = {0, 0, 0, 0xFFFF};
    XftDrawStringUtf8(draw, &black, font, x, baseline,
                      reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
    XftDrawDestroy(draw);
    XftFontClose(dpy, font);
    XFreeGC(dpy, context);
    const Image made = client.Capture(pixmap, 0, 0, width, height);
    XFreePixmap(dpy, pixmap);
    return made;
}

// The part of an image at (x, y), width × height.
Image Part(const Image& image, int x, int y, int width, int height) {
    Image part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            part.pixels.push_back(image.At(column, row));
        }
    }
    return part;
}

// An open window 24 cm × 12 cm, white.
class SizedText : public OpenWindowTest {
protected:
    SizedText() : OpenWindowTest("Sized text", 24.0f, 12.0f, Position(0.5f, 0.5f)) {}
};

struct Script {
    const char* name;
    const char* text;
    const char* family;
};

const Script Scripts[] = {
    {"Latin", "Quillby, hello!", "DejaVu Sans"},
    {"Greek", "Καλημέρα", "DejaVu Sans"},
    {"Cyrillic", "Привет, мир", "DejaVu Sans"},
    {"Chinese", "你好世界", "WenQuanYi Micro Hei"},
    {"Japanese", "こんにちは", "WenQuanYi Micro Hei"},
    {"Korean", "안녕하세요", "WenQuanYi Micro Hei"},
};

TEST_F(SizedText, each_script_at_each_size_is_the_font_it_comes_from_on_its_measured_block) {
    const color block = Rgb(200, 255, 200);
    for (const float size : {0.3f, 1.0f, 2.5f}) {
        for (const Script& script : Scripts) {
            SCOPED_TRACE(std::string(script.name) + " at " + std::to_string(size) + " cm");
            Canvas.Clear();
            Canvas.SetTextSize(size);
            Canvas.RenderTextAt(Position(3.0f, 3.0f), script.text, Black, block);
            const Image drawn = Drawn();
            const Rectangle bounds = drawn.Bounds(0xC8FFC8);
            EXPECT_EQ(bounds.x, 105);
            EXPECT_EQ(bounds.y, 105);
            EXPECT_FLOAT_EQ(TextWidth(script.text, size), d_to_l(bounds.width));
            EXPECT_FLOAT_EQ(TextHeight(script.text, size), d_to_l(bounds.height));
            // The glyphs, black on white, where the block was drawn white instead, and a margin
            // around it.
            Canvas.Clear();
            Canvas.RenderTextAt(Position(3.0f, 3.0f), script.text, Black, White);
            const Image glyphs = Drawn();
            const int pixels = l_to_d(size);
            const int margin = pixels / 2 + 2;
            XftFont* measure =
                XftFontOpen(Client.Connection(), 0, XFT_FAMILY, XftTypeString, "DejaVu Sans",
                            XFT_PIXEL_SIZE, XftTypeDouble, static_cast<double>(pixels), nullptr);
            const int baseline = measure->ascent;
            XftFontClose(Client.Connection(), measure);
            const int width = bounds.width + 2 * margin;
            const int height = bounds.height + 2 * margin;
            const Image expected = XftPicture(Client, script.family, pixels, false, script.text,
                                              width, height, margin, margin + baseline);
            EXPECT_EQ(Part(glyphs, 105 - margin, 105 - margin, width, height).pixels,
                      expected.pixels);
        }
    }
}

TEST_F(SizedText, a_new_line_starts_one_line_lower_each_line_as_it_is_alone) {
    Canvas.SetTextSize(0.6f);
    Canvas.SetTextBold(true);
    Canvas.RenderTextAt(Position(1.0f, 1.0f), "first\nsecond", Blue);
    const Image both = Drawn();
    const int line = l_to_d(TextHeight("x", 0.6f, true));
    EXPECT_FLOAT_EQ(TextHeight("first\nsecond", 0.6f, true), 2 * TextHeight("first", 0.6f, true));
    EXPECT_FLOAT_EQ(TextWidth("first\nsecond", 0.6f, true), TextWidth("second", 0.6f, true));
    Canvas.Clear();
    Canvas.RenderTextAt(Position(1.0f, 1.0f), "first", Blue);
    Canvas.RenderTextAt(Position(1.0f, 1.0f + d_to_l(line)), "second", Blue);
    EXPECT_EQ(Drawn().pixels, both.pixels);
}

TEST_F(SizedText, text_without_its_block_leaves_what_lies_around_its_glyphs) {
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(8.0f, 4.0f), Red, false);
    Canvas.SetTextSize(1.0f);
    Canvas.RenderText(Position(4.5f, 2.5f), "o", White);
    const Image drawn = Drawn();
    EXPECT_EQ(drawn.Count(ColorTable[White], {35, 35, 245, 105}) > 0, true);
    EXPECT_EQ(drawn.At(40, 40), ColorTable[Red]);
    EXPECT_EQ(drawn.At(157, 87), ColorTable[Red]) << "inside the o";
}

TEST_F(SizedText, size_zero_is_the_window_font_exactly_and_bold_its_bold_form) {
    const Position centre(5.0f, 2.0f);
    Canvas.RenderText(centre, "Hello", Black, White);
    const Image plain = Drawn();
    Canvas.SetTextSize(2.0f);
    Canvas.SetTextSize(0.0f);
    Canvas.Clear();
    FlushToolkit();
    Canvas.RenderText(centre, "Hello", Black, White);
    EXPECT_EQ(Drawn().pixels, plain.pixels);
    EXPECT_FLOAT_EQ(TextWidth("Hello", 0.0f), TextWidth("Hello"));
    EXPECT_FLOAT_EQ(TextHeight("Hello", 0.0f), TextHeight());

    Canvas.Clear();
    Canvas.SetTextBold(true);
    Canvas.RenderText(centre, "Hello", Black, White);
    const Image bold = Drawn();
    // 9x15bold has 9x15's cells: the same block, thicker glyphs.
    const Image expected =
        Client.TextPicture(bold.width, bold.height, ColorTable[White], "9x15bold", "Hello",
                           175 - 22, 70 + 7, ColorTable[Black], ColorTable[White]);
    EXPECT_EQ(bold.pixels, expected.pixels);
    Canvas.SetTextBold(false);
}

TEST_F(SizedText, sizes_that_are_no_size_hint_and_are_left_out) {
    const std::pair<float, std::string> cases[] = {
        {-1.0f, "Quillby hint: SetTextSize was given -1: give a size in centimetres, such "
                "as 1 (0 for the window font).\n"},
        {50.0f, "Quillby hint: SetTextSize was given 50 cm: text may be at most 20 cm, "
                "which is used.\n"},
    };
    Canvas.SetTextSize(1.5f);
    EXPECT_EQ(StderrOf([&] { Canvas.SetTextSize(cases[0].first); }), cases[0].second);
    EXPECT_FLOAT_EQ(Canvas.GetTextSize(), 1.5f);
    EXPECT_EQ(StderrOf([&] { Canvas.SetTextSize(cases[1].first); }), cases[1].second);
    EXPECT_FLOAT_EQ(Canvas.GetTextSize(), 20.0f);
}

// Bold window text and sized text cut a text too long to draw between characters, as plain
// RenderText does: 40 kB of a three-byte character, 32,767 being no multiple of three.
TEST_F(SizedText, a_text_longer_than_is_drawn_is_cut_between_characters_in_every_style) {
    std::string text;
    while (text.size() < 40000u) {
        text += "你";
    }
    const std::string whole = text.substr(0, 32767 / 3 * 3);
    const std::pair<float, bool> styles[] = {{0.0f, true}, {1.0f, false}, {1.0f, true}};
    for (const auto& [size, bold] : styles) {
        SCOPED_TRACE(testing::Message() << size << (bold ? " bold" : ""));
        Canvas.SetTextSize(size);
        Canvas.SetTextBold(bold);
        EXPECT_EQ(StderrOf([&] {
                      Canvas.RenderText(Position(1.0f, 1.0f), Position(23.0f, 11.0f), text, Black,
                                        White);
                      EXPECT_FLOAT_EQ(TextWidth(text, size, bold), TextWidth(whole, size, bold));
                  }),
                  "");
    }
}

// On a screen of a colour map (the ctest entry runs these at 8 bits), glyphs are not smoothed:
// every pixel of the block is the text's colour or the block's.
using SizedTextOnAColourMap = SizedText;

TEST_F(SizedTextOnAColourMap, each_pixel_of_the_block_is_the_texts_colour_or_the_blocks) {
    Canvas.SetTextSize(1.0f);
    Canvas.RenderTextAt(Position(1.0f, 1.0f), "Quillby 你好", Blue, Yellow);
    const Image drawn = Drawn();
    const Rectangle block = drawn.Bounds(ColorTable[Yellow]);
    const int ink = drawn.Count(ColorTable[Blue], block);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(ink + drawn.Count(ColorTable[Yellow], block), block.width * block.height);
}

} // namespace
