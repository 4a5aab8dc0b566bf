// UTF-8 text in windows, read back from the server: each character drawn as the font that has
// it draws it alone, placed by drawn widths; missing characters as boxes; bad bytes as U+FFFD;
// the measuring functions; and titles in the properties old and new window managers read.
// Runs at 35 pixels a centimetre, with the fonts that scripts/setup.sh installs.
#include <cstring>
#include <map>
#include <memory>

#include "InProcess.h"
#include "Toolkit.h"

namespace {

// The tests expect ASCII from Latin1Font, other Latin, Greek, Cyrillic and the euro sign from
// UnicodeFont, Chinese and kana from SongFont, and Hangul from FixedJapanese. The first two share
// a 9 pixel advance and a 15 pixel line, which is why most expected widths are multiples of 9.
const char* const Latin1Font = "9x15";
const char* const UnicodeFont = "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1";
const char* const SongFont =
    "-wenquanyi-wenquanyi bitmap song-medium-r-normal--15-*-*-*-*-*-iso10646-1";
const char* const FixedJapanese = "-misc-fixed-medium-r-normal-ja-18-*-*-*-*-*-iso10646-1";

// An open window 10 cm × 8 cm, cleared before each case, and the fonts a reference is drawn in.
class TextWindow : public testing::Test {
protected:
    void SetUp() override {
        // Events left over from an earlier case are dropped before the window opens, and the
        // window id is asked for only after Open has succeeded.
        DiscardToolkitEvents();
        ASSERT_EQ(Canvas.Open(), WindowOpen);
        CanvasId = WinManager.GetWindow(&Canvas);
    }
    void TearDown() override {
        for (auto& loaded : Fonts) {
            XFreeFont(display, loaded.second);
        }
        if (Canvas.GetStatus() == WindowOpen) {
            Canvas.Close();
        }
        DiscardToolkitEvents();
    }
    // Loads each font once per case and keeps it under its name; TearDown frees what is stored
    // here, so callers must not free the result. It is null when the server has no such font.
    XFontStruct* Font(const char* name) {
        auto found = Fonts.find(name);
        if (found == Fonts.end()) {
            found = Fonts.emplace(name, XLoadQueryFont(display, name)).first;
        }
        return found->second;
    }
    Image OnWindow() {
        // Client reads over a connection of its own, so the toolkit's buffered drawing has to be
        // sent to the server before the capture.
        FlushToolkit();
        return Client.Capture(CanvasId);
    }
    // The window's picture when each character is drawn alone, with XDrawImageString16, in
    // the font given for it, one after another from the left end of the text's baseline.
    Image Reference(const std::vector<std::pair<char32_t, const char*>>& characters, int centreX,
                    int baseline) {
        // The widths are summed in a first pass because the left end of centred text is known only
        // from the total. Five 9 pixel characters give 45, so the pen starts at 175 - 45 / 2 =
        // 153.
        int width = 0;
        for (const auto& c : characters) {
            // Xlib's 16-bit glyph index is the code point's high and low byte: 0x20AC becomes 0x20
            // and 0xAC. Characters above U+FFFF do not fit, so they cannot be passed to this
            // function.
            const XChar2b glyph{static_cast<unsigned char>(c.first >> 8),
                                static_cast<unsigned char>(c.first & 0xFF)};
            width += XTextWidth16(Font(c.second), &glyph, 1);
        }
        // The size is the canvas's 10 cm × 8 cm at 35 pixels a centimetre and must follow it if
        // that changes, since whole pictures are compared. A new pixmap's contents are undefined,
        // hence the white fill that matches an erased window.
        const Pixmap picture = XCreatePixmap(display, CanvasId, 350, 280,
                                             DefaultDepth(display, DefaultScreen(display)));
        GC context = XCreateGC(display, picture, 0, nullptr);
        XSetForeground(display, context, ColorTable[White]);
        XFillRectangle(display, picture, context, 0, 0, 350, 280);
        XSetForeground(display, context, ColorTable[Black]);
        // XDrawImageString16 also fills the box behind each glyph with the background colour, so
        // the reference carries the same yellow block as text rendered on yellow.
        XSetBackground(display, context, ColorTable[Yellow]);
        int pen = centreX - width / 2;
        for (const auto& c : characters) {
            const XChar2b glyph{static_cast<unsigned char>(c.first >> 8),
                                static_cast<unsigned char>(c.first & 0xFF)};
            XSetFont(display, context, Font(c.second)->fid);
            XDrawImageString16(display, picture, context, pen, baseline, &glyph, 1);
            pen += XTextWidth16(Font(c.second), &glyph, 1);
        }
        XFreeGC(display, context);
        // The pixmap is drawn on the toolkit's connection and captured on Client's, so the
        // requests are sent first, and it is freed only after the capture.
        FlushToolkit();
        const Image image = Client.Capture(picture, 0, 0, 350, 280);
        XFreePixmap(display, picture);
        return image;
    }
    XClient Client;
    SimpleWindow Canvas{"Text", 10.0f, 8.0f, Position(1.0f, 1.0f)};
    Window CanvasId = 0;
    std::map<std::string, XFontStruct*> Fonts;
};

// A UTF-8 text and its characters in drawing order, each as a code point with the font expected to
// draw it.
struct ScriptCase {
    const char* Text;
    std::vector<std::pair<char32_t, const char*>> Characters;
};

// Centred on (5 cm, 4 cm), the pixel (175, 140); the baseline lies 15 / 2 pixels below.
TEST_F(TextWindow, valid_text_longer_than_is_drawn_is_cut_between_characters_without_a_hint) {
    // 1 MB of a three-byte character and 40 kB of a two-byte one: 32,767 is a multiple of
    // neither, so a cut there would fall inside a character.
    for (const std::string character : {"你", "é"}) {
        std::string text;
        while (text.size() < (character.size() == 3 ? 1000000u : 40000u)) {
            text += character;
        }
        SCOPED_TRACE(text.size());
        // The expected cut is the largest whole number of characters within 32767 bytes: 10922 of
        // three bytes or 16383 of two, 32766 bytes either way.
        const size_t whole = 32767 / character.size();
        // The lambda runs with standard error captured; an empty result shows that neither drawing
        // nor measuring printed a hint. Equal widths show that measuring stops at the same
        // character as the cut text.
        EXPECT_EQ(StderrOf([&] {
                      Canvas.RenderText(Position(5.0f, 4.0f), text, Black, White);
                      EXPECT_FLOAT_EQ(TextWidth(text),
                                      TextWidth(text.substr(0, whole * character.size())));
                  }),
                  "");
    }
}

TEST_F(TextWindow, each_character_is_drawn_as_its_font_draws_it_and_placed_by_drawn_widths) {
    // Reference would otherwise use a null font, so the case stops here and names the package to
    // install.
    ASSERT_NE(Font(SongFont), nullptr) << "xfonts-wqy is not installed";
    const ScriptCase cases[] = {
        {"Grüße",
         {{'G', Latin1Font},
          {'r', Latin1Font},
          {0xFC, UnicodeFont},
          {0xDF, UnicodeFont},
          {'e', Latin1Font}}},
        {"Привет",
         {{0x41F, UnicodeFont},
          {0x440, UnicodeFont},
          {0x438, UnicodeFont},
          {0x432, UnicodeFont},
          {0x435, UnicodeFont},
          {0x442, UnicodeFont}}},
        {"αβγ €",
         {{0x3B1, UnicodeFont},
          {0x3B2, UnicodeFont},
          {0x3B3, UnicodeFont},
          {' ', Latin1Font},
          {0x20AC, UnicodeFont}}},
        {"你好", {{0x4F60, SongFont}, {0x597D, SongFont}}},
        {"こんにちは",
         {{0x3053, SongFont},
          {0x3093, SongFont},
          {0x306B, SongFont},
          {0x3061, SongFont},
          {0x306F, SongFont}}},
        {"안녕", {{0xC548, FixedJapanese}, {0xB155, FixedJapanese}}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // All cases share one window, so a wider text from the case before would leave its ends
        // visible: Привет covers 54 pixels, the Greek text after it only 45.
        Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
        Canvas.RenderText(Position(5.0f, 4.0f), std::string(c.Text), Black, Yellow);
        const Image drawn = OnWindow();
        EXPECT_EQ(drawn.pixels, Reference(c.Characters, 175, 147).pixels);
        // The backing pixmap must hold the same picture as the window, so text drawn on only one
        // of the two fails.
        EXPECT_EQ(Client.Capture(BackingPixmapOf(Client, CanvasId), 0, 0, 350, 280).pixels,
                  drawn.pixels);
    }
}

TEST_F(TextWindow, latin_text_in_the_iso10646_font_is_the_latin1_fonts_pixels) {
    std::vector<std::pair<char32_t, const char*>> latin1, unicode;
    // Covers the 95 characters from space to 0x7E and the 96 from 0xA0 to 0xFF; the control codes
    // between them are skipped. Batches of 36 take 324 of the 350 pixels, and the test for 0xFF
    // compares the last, shorter batch of 11.
    for (char32_t c = ' '; c <= 0xFF; ++c) {
        if (c < 0x7F || c >= 0xA0) {
            latin1.push_back({c, Latin1Font});
            unicode.push_back({c, UnicodeFont});
        }
        if (latin1.size() == 36 || c == 0xFF) {
            SCOPED_TRACE(static_cast<int>(c));
            // Both sides are references, so the toolkit draws nothing here. The case shows that
            // the pixels are the same whichever of the two fonts draws a Latin-1 character.
            EXPECT_EQ(Reference(unicode, 175, 147).pixels, Reference(latin1, 175, 147).pixels);
            latin1.clear();
            unicode.clear();
        }
    }
}

TEST_F(TextWindow, a_character_no_font_has_is_a_hollow_box_one_cell_wide) {
    Canvas.RenderText(Position(5.0f, 4.0f), std::string("a\U0001F600b"), Black, Yellow);
    const Image drawn = OnWindow();
    // Three cells of 9 pixels from 175 - 13; the box is the middle one.
    const Rectangle block = drawn.Bounds(ColorTable[Yellow]);
    EXPECT_EQ(block.x, 162);
    EXPECT_EQ(block.width, 27);
    // The middle cell is copied row by row into an image of its own, so that the black of the
    // neighbouring letters does not widen the box's bounds.
    Image cell;
    cell.width = 9;
    cell.height = 15;
    for (int y = 135; y < 150; ++y) {
        for (int x = 171; x < 180; ++x) {
            cell.pixels.push_back(drawn.At(x, y));
        }
    }
    const Rectangle box = cell.Bounds(ColorTable[Black]);
    EXPECT_GE(box.width, 5);
    EXPECT_GE(box.height, 10);
    // At half height the left and right edges must be black and the centre yellow, which tells a
    // hollow box from a filled one.
    EXPECT_EQ(cell.At(box.x, box.y + box.height / 2), ColorTable[Black]);
    EXPECT_EQ(cell.At(box.x + box.width - 1, box.y + box.height / 2), ColorTable[Black]);
    EXPECT_EQ(cell.At(box.x + box.width / 2, box.y + box.height / 2), ColorTable[Yellow]);
}

// On a server without 9x15's ISO 10646 form, the Latin-1 font still draws Latin-1's letters.
TEST_F(TextWindow, WithoutUnicodeFont_latin1_letters_come_from_the_latin1_font) {
    // Latin-1 pixels are the same in both fonts, so the comparison below could not tell which one
    // was used; only this check proves that the ISO 10646 font is absent.
    ASSERT_EQ(XLoadQueryFont(display, UnicodeFont), nullptr) << "the fixture has the font";
    Canvas.RenderText(Position(5.0f, 4.0f), std::string("Grüße"), Black, Yellow);
    EXPECT_EQ(OnWindow().pixels, Reference({{'G', Latin1Font},
                                            {'r', Latin1Font},
                                            {0xFC, Latin1Font},
                                            {0xDF, Latin1Font},
                                            {'e', Latin1Font}},
                                           175, 147)
                                     .pixels);
    EXPECT_FLOAT_EQ(TextWidth("Grüße"), d_to_l(45));
    // With the font for Cyrillic missing, the exact width depends on what replaces it, so only a
    // positive width is required.
    EXPECT_GT(TextWidth("Привет"), 0.0f);
}

// Malformed bytes, and the valid UTF-8 text that must give the same picture and width.
struct BadCase {
    const char* Bytes;
    const char* DrawnAs;
};

TEST_F(TextWindow, each_bad_utf8_sequence_is_drawn_as_one_replacement_character) {
    // A sequence cut short counts as one error, so E2 82 at the end gives one replacement. C0 can
    // never start a character, and A0 may not follow ED, so in those sequences each byte is
    // replaced separately, giving two and three.
    const BadCase cases[] = {
        {"\xff", "\xEF\xBF\xBD"},
        {"a\xE2\x82", "a\xEF\xBF\xBD"},
        {"\xC0\xAF!", "\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.Bytes);
        Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
        Canvas.RenderText(Position(5.0f, 4.0f), c.DrawnAs, Black, Yellow);
        const Image expected = OnWindow();
        // Without this second erase, bad bytes that drew nothing would leave the expected picture
        // in place and the comparison would pass.
        Canvas.Erase(Position(0.0f, 0.0f), 10.0f, 8.0f);
        Canvas.RenderText(Position(5.0f, 4.0f), c.Bytes, Black, Yellow);
        EXPECT_EQ(OnWindow().pixels, expected.pixels);
        EXPECT_FLOAT_EQ(TextWidth(c.Bytes), TextWidth(c.DrawnAs));
    }
}

TEST_F(TextWindow, a_truncated_sequence_at_the_end_of_a_string_reads_nothing_beyond_it) {
    // A heap copy of exactly the bytes: the sanitizers see any read past its end.
    for (const char* bytes : {"\xF0", "\xF0\x9F", "\xF0\x9F\x98", "\xE2\x82"}) {
        const std::string text(bytes);
        std::unique_ptr<char[]> exact(new char[text.size()]);
        std::memcpy(exact.get(), text.data(), text.size());
        Canvas.RenderText(Position(5.0f, 4.0f), std::string(exact.get(), text.size()), Black,
                          Yellow);
        // However many bytes of the sequence are present, the whole fragment measures as one
        // replacement character, 9 pixels wide.
        EXPECT_FLOAT_EQ(TextWidth(std::string(exact.get(), text.size())), d_to_l(9));
    }
}

struct WidthCase {
    const char* Text;
    int Pixels;
};

TEST_F(TextWindow, text_width_is_the_drawn_width_and_text_height_the_fonts_line) {
    // Widths count characters, not bytes: the ten of "Привет мир" make 90 pixels, two Chinese
    // characters of 15 make 30, and an undrawable character or a bad byte takes 9.
    const WidthCase cases[] = {
        {"", 0},      {"Gruse", 45},        {"Grüße", 45}, {"Привет мир", 90}, {"abcdef ghi", 90},
        {"你好", 30}, {"a\U0001F600b", 27}, {"\xff", 9},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_FLOAT_EQ(TextWidth(c.Text), d_to_l(c.Pixels));
    }
    EXPECT_FLOAT_EQ(TextHeight(), d_to_l(15));
}

TEST_F(TextWindow, a_box_centred_with_text_width_holds_the_drawn_text) {
    const std::string text = "Привет";
    const float left = 5.0f - TextWidth(text) / 2;
    Canvas.RenderText(Position(5.0f, 4.0f), text, Black, Yellow);
    const Rectangle block = OnWindow().Bounds(ColorTable[Yellow]);
    // Converting to centimetres and back may lose a pixel. The text is 54 wide, so its left edge
    // is 175 - 27 = 148; if the conversion yields 147, the difference is 28 and 1 is added. Width
    // and height below are corrected in the same way.
    EXPECT_EQ(block.x, l_to_d(left) + (l_to_d(5.0f) - l_to_d(left) == 27 ? 0 : 1));
    EXPECT_EQ(block.width, l_to_d(TextWidth(text)) + (l_to_d(TextWidth(text)) == 54 ? 0 : 1));
    EXPECT_EQ(block.height, l_to_d(TextHeight()) + (l_to_d(TextHeight()) == 15 ? 0 : 1));
}

// The bytes of a window property and the name of its type.
struct Property {
    std::string Type;
    std::string Bytes;
};

// Returns an empty type and no bytes when the window lacks the property, which is how the title
// test recognises an absent one.
Property ReadProperty(const XClient& client, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Property property;
    // The length is in 32-bit units, so up to 256 KiB is read. For a missing property Xlib still
    // returns Success but leaves the type 0, so both are checked.
    if (XGetWindowProperty(client.Connection(), window, client.Intern(name), 0, 1 << 16, XFalse,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        type != 0) {
        char* typeName = XGetAtomName(client.Connection(), type);
        property.Type = typeName;
        XFree(typeName);
        // The count is in items of the property's format, which equals bytes for 8-bit text such
        // as these titles.
        property.Bytes.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return property;
}

struct TitleCase {
    const char* Title;
    const char* NameType;
    std::string NameBytes;
    const char* Utf8; // _NET_WM_NAME's, or null when there is none
};

TEST(Titles, a_title_is_set_in_utf8_for_new_managers_and_in_latin1_or_compound_text_for_old) {
    XClient client;
    // ASCII needs STRING alone, Latin-1 adds the UTF-8 properties, and anything beyond turns the
    // old ones into COMPOUND_TEXT. The literals are split before the final e because a hex escape
    // would otherwise take it as another digit.
    const TitleCase cases[] = {
        {"Hello Quillby", "STRING", "Hello Quillby", nullptr},
        {"Grüße", "STRING",
         "Gr\xFC\xDF"
         "e",
         "Grüße"},
        {"Grüße Привет", "COMPOUND_TEXT",
         "Gr\xFC\xDF"
         "e \x1B-L\xBF\xE0\xD8\xD2\xD5\xE2",
         "Grüße Привет"},
        // Compound text carries U+FFFD in a UTF-8 segment.
        {"bad \xFF", "COMPOUND_TEXT", "bad \x1B%G\xEF\xBF\xBD\x1B%@", "bad \xEF\xBF\xBD"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.Title);
        SimpleWindow window(c.Title, 4.0f, 3.0f, Position(1.0f, 1.0f));
        ASSERT_EQ(window.Open(), WindowOpen);
        const Window id = WinManager.GetWindow(&window);
        FlushToolkit();
        for (const char* name : {"WM_NAME", "WM_ICON_NAME"}) {
            const Property property = ReadProperty(client, id, name);
            EXPECT_EQ(property.Type, c.NameType) << name;
            EXPECT_EQ(property.Bytes, c.NameBytes) << name;
        }
        for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
            const Property property = ReadProperty(client, id, name);
            EXPECT_EQ(property.Type, c.Utf8 != nullptr ? "UTF8_STRING" : "") << name;
            EXPECT_EQ(property.Bytes, c.Utf8 != nullptr ? c.Utf8 : "") << name;
        }
        // The window is closed and its events dropped before it goes out of scope, so the next
        // title starts with an empty queue.
        window.Close();
        DiscardToolkitEvents();
    }
}

} // namespace
