// Lines of text in core fonts: ASCII as the font has it, other text as UTF-8 character by
// character through the ISO 10646 fonts.
#include "Private.h"

#include "TextLine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>

#include "Connection.h"
#include "Hints.h"
#include "Miscellaneous.h"
#include "Utf8.h"
#include "Wire.h"

namespace quillby {

namespace {

// What a font's own name says about it: the same font in ISO 10646, when the server has one
// (null otherwise), and the last character the font itself holds at its Unicode place.
struct Forms {
    XFontStruct* Unicode;
    char32_t Covers;
};

// Fonts for the characters that the text's own font lacks, nearest in size to 9x15 first:
// WenQuanYi's 15-pixel song (Chinese, Japanese kana, Korean), the misc-fixed Japanese and
// Korean fonts, then the misc-fixed sizes with the most scripts.
struct Fallback {
    const char* Pattern;
    XFontStruct* Font;
    bool Tried;
};

struct KeptFonts {
    std::map<Atom, Forms> ByName;
    std::vector<Fallback> Fallbacks = {
        {"-wenquanyi-wenquanyi bitmap song-medium-r-normal--15-*-*-*-*-*-iso10646-1", nullptr,
         false},
        {"-misc-fixed-medium-r-normal-ja-18-*-*-*-*-*-iso10646-1", nullptr, false},
        {"-misc-fixed-medium-r-normal-ko-18-*-*-*-*-*-iso10646-1", nullptr, false},
        {"-misc-fixed-medium-r-normal--18-*-*-*-*-*-iso10646-1", nullptr, false},
        {"-misc-fixed-medium-r-normal--20-*-*-*-*-*-iso10646-1", nullptr, false},
        {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1", nullptr, false},
    };
};

// Built before main, so that it outlives the window manager, which frees its fonts.
KeptFonts KeptFontSet;

KeptFonts& Kept() {
    return KeptFontSet;
}

bool EndsWith(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// Reads the font's name once per name: its encoding, and its ISO 10646 form, loaded.
const Forms& FormsOf(XFontStruct* font) {
    Atom nameAtom = 0;
    XGetFontProperty(font, XA_FONT, &nameAtom);
    auto found = Kept().ByName.find(nameAtom);
    if (found != Kept().ByName.end()) {
        return found->second;
    }
    Forms forms{nullptr, 0x7F};
    char* name = nameAtom != 0 ? XGetAtomName(display, nameAtom) : nullptr;
    if (name != nullptr) {
        const std::string xlfd(name);
        XFree(name);
        if (EndsWith(xlfd, "-iso10646-1")) {
            forms.Covers = 0xFFFF;
        } else if (EndsWith(xlfd, "-iso8859-1")) {
            forms.Covers = 0xFF;
        }
        // An XLFD has 14 fields, each after a '-'; the last two name the encoding.
        if (std::count(xlfd.begin(), xlfd.end(), '-') == 14 && forms.Covers != 0xFFFF) {
            const std::string base = xlfd.substr(0, xlfd.rfind('-', xlfd.rfind('-') - 1));
            forms.Unicode = XLoadQueryFont(display, (base + "-iso10646-1").c_str());
        }
    }
    return Kept().ByName.emplace(nameAtom, forms).first->second;
}

// The glyph the font has for the character in its two-byte encoding, or null.
const XCharStruct* GlyphOf(const XFontStruct* font, char32_t character) {
    const unsigned row = character >> 8;
    const unsigned column = character & 0xFF;
    if (row < font->min_byte1 || row > font->max_byte1 || column < font->min_char_or_byte2 ||
        column > font->max_char_or_byte2) {
        return nullptr;
    }
    if (font->per_char == nullptr) {
        return &font->max_bounds;
    }
    const unsigned columns = font->max_char_or_byte2 - font->min_char_or_byte2 + 1;
    const XCharStruct& glyph =
        font->per_char[(row - font->min_byte1) * columns + (column - font->min_char_or_byte2)];
    const bool empty = glyph.width == 0 && glyph.lbearing == 0 && glyph.rbearing == 0 &&
                       glyph.ascent == 0 && glyph.descent == 0;
    return empty ? nullptr : &glyph;
}

// The first font of the line's chain that has the character, and its glyph there.
XFontStruct* FontFor(XFontStruct* font, const Forms& forms, char32_t character,
                     const XCharStruct** glyph) {
    if (character > 0xFFFF) {
        return nullptr;
    }
    if (forms.Unicode != nullptr && (*glyph = GlyphOf(forms.Unicode, character)) != nullptr) {
        return forms.Unicode;
    }
    if (character <= forms.Covers && (*glyph = GlyphOf(font, character)) != nullptr) {
        return font;
    }
    for (Fallback& fallback : Kept().Fallbacks) {
        if (!fallback.Tried) {
            fallback.Tried = true;
            fallback.Font = XLoadQueryFont(display, fallback.Pattern);
        }
        if (fallback.Font != nullptr && (*glyph = GlyphOf(fallback.Font, character)) != nullptr) {
            return fallback.Font;
        }
    }
    return nullptr;
}

} // namespace

TextLine::TextLine(XFontStruct* font, const char* text, int length, const char* operation)
    : LineFont(font) {
    length = std::max(length, 0);
    BlockAscent = font->ascent;
    BlockDescent = font->descent;
    Reach = std::max<int>(0, font->max_bounds.rbearing);
    Drop = std::max<int>(font->descent, font->max_bounds.descent);
    BackReach = std::max<int>(0, -font->min_bounds.lbearing);
    Rise = std::max<int>(font->ascent, font->max_bounds.ascent);
    if (IsAscii(text, static_cast<size_t>(length))) {
        Ascii = text;
        AsciiLength = length;
        PixelWidth = XTextWidth(font, text, length);
        return;
    }
    bool invalid = false;
    const std::u32string characters = DecodeUtf8(text, static_cast<size_t>(length), &invalid);
    if (invalid) {
        HintInvalidText(operation);
    }
    Lay(characters);
}

TextLine::TextLine(XFontStruct* font, const std::string& text, const char* operation)
    : TextLine(font, text.data(), TextLength(text.size()), operation) {}

void TextLine::Lay(const std::u32string& characters) {
    const Forms& forms = FormsOf(LineFont);
    const int cell = LineFont->max_bounds.width;
    long long width = 0;
    for (const char32_t character : characters) {
        const XCharStruct* glyph = nullptr;
        XFontStruct* from = FontFor(LineFont, forms, character, &glyph);
        if (Runs.empty() || Runs.back().Font != from) {
            Runs.push_back(Run{from, {}, 0});
            if (from != nullptr) {
                BlockAscent = std::max(BlockAscent, from->ascent);
                BlockDescent = std::max(BlockDescent, from->descent);
                Reach = std::max<int>(Reach, from->max_bounds.rbearing);
                Drop = std::max<int>({Drop, from->descent, from->max_bounds.descent});
                BackReach = std::max<int>(BackReach, -from->min_bounds.lbearing);
                Rise = std::max<int>({Rise, from->ascent, from->max_bounds.ascent});
            }
        }
        Run& run = Runs.back();
        const int advance = glyph != nullptr ? glyph->width : cell;
        run.Characters.push_back(XChar2b{static_cast<unsigned char>(character >> 8),
                                         static_cast<unsigned char>(character & 0xFF)});
        run.Width += advance;
        width += advance;
    }
    PixelWidth = static_cast<int>(std::min<long long>(width, INT_MAX));
}

void TextLine::Draw(unsigned long drawable, GC context, int x, int baseline, bool block) const {
    if (Ascii != nullptr) {
        (block ? XDrawImageString : XDrawString)(display, drawable, context, x, baseline, Ascii,
                                                 AsciiLength);
        return;
    }
    if (Runs.empty()) {
        return;
    }
    // A run whose font fills the whole block is drawn as image text, as ASCII is, which the
    // server draws faster; the block is filled first only when some run cannot fill its part.
    const bool filled = !block || std::any_of(Runs.begin(), Runs.end(), [this](const Run& run) {
        return run.Font == nullptr || run.Font->ascent != BlockAscent ||
               run.Font->descent != BlockDescent;
    });
    if (filled && block) {
        XGCValues values;
        XGetGCValues(display, context, GCForeground | GCBackground, &values);
        XSetForeground(display, context, values.background);
        XFillRectangle(display, drawable, context, x, WireCoordinate(baseline - BlockAscent),
                       WireSize(PixelWidth), WireSize(BlockAscent + BlockDescent));
        XSetForeground(display, context, values.foreground);
    }
    const int cell = LineFont->max_bounds.width;
    const int boxHeight = LineFont->ascent + LineFont->descent - 3;
    long long pen = x;
    for (const Run& run : Runs) {
        if (pen > SHRT_MAX) {
            break;
        }
        if (pen >= SHRT_MIN && run.Font == nullptr && cell > 3 && boxHeight > 0) {
            // No font has these characters: a hollow box in each cell, so that none is lost.
            for (size_t i = 0; i < run.Characters.size() && pen + cell * i <= SHRT_MAX; ++i) {
                XDrawRectangle(display, drawable, context, static_cast<int>(pen + cell * i) + 1,
                               baseline - LineFont->ascent + 1, static_cast<unsigned>(cell - 3),
                               static_cast<unsigned>(boxHeight));
            }
        } else if (pen >= SHRT_MIN && run.Font != nullptr) {
            XSetFont(display, context, run.Font->fid);
            const auto draw = filled ? XDrawString16 : XDrawImageString16;
            draw(display, drawable, context, static_cast<int>(pen), baseline, run.Characters.data(),
                 static_cast<int>(run.Characters.size()));
        }
        pen += run.Width;
    }
    XSetFont(display, context, LineFont->fid);
}

void ReleaseTextFonts() {
    if (display == nullptr) {
        return;
    }
    for (auto& entry : Kept().ByName) {
        if (entry.second.Unicode != nullptr) {
            XFreeFont(display, entry.second.Unicode);
        }
    }
    Kept().ByName.clear();
    for (Fallback& fallback : Kept().Fallbacks) {
        if (fallback.Font != nullptr) {
            XFreeFont(display, fallback.Font);
        }
        fallback.Font = nullptr;
        fallback.Tried = false;
    }
}

int DrawnLength(const char* text, size_t length) {
    const size_t most = static_cast<size_t>(std::min(TextLength(length), LongestDrawnText));
    return static_cast<int>(CutBetweenCharacters(text, length, most));
}

} // namespace quillby
