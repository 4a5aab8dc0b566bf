// One line of text as the toolkit measures and draws it. ASCII goes to the core font the
// caller loaded, exactly as XTextWidth and XDrawImageString take it. Any other text is UTF-8:
// each character comes from that font's ISO 10646 form (the same glyphs and cells), else from
// the other installed fonts that have it, else is drawn as a hollow box one cell wide. The
// fonts for such text are loaded when first needed and kept while the display is open. Not
// installed.
#ifndef QUILLBY_TEXTLINE_H
#define QUILLBY_TEXTLINE_H

#include "Private.h"

#include <string>
#include <vector>

namespace quillby {

// Window text is cut to this many bytes: no character of a longer text could land on a
// coordinate X can carry, and the width summed for it stays far from overflowing an int.
constexpr int LongestDrawnText = 32767;

// How much of length bytes of text is drawn: at most LongestDrawnText, cut between characters.
int DrawnLength(const char* text, size_t length);

class TextLine {
public:
    // Measures length bytes of text in font; the font and the text must outlive the line.
    // Ill-formed UTF-8 gives U+FFFD and the operation's hint, once.
    TextLine(XFontStruct* font, const char* text, int length, const char* operation);
    TextLine(XFontStruct* font, const std::string& text, const char* operation);

    // The drawn width in pixels: the sum of the characters' advances.
    int Width() const { return PixelWidth; }
    // The block the background fills: font's ascent and descent, or those of a taller font
    // that one of the characters comes from.
    int Ascent() const { return BlockAscent; }
    int Descent() const { return BlockDescent; }
    // How far past Width() a glyph may reach, and below the baseline.
    int Overhang() const { return Reach; }
    int Bottom() const { return Drop; }
    // How far before x a glyph may reach, and above the baseline.
    int Underhang() const { return BackReach; }
    int Top() const { return Rise; }

    // Draws as XDrawImageString does: the glyphs in the context's foreground on the block
    // filled with its background, the left end of the baseline at (x, baseline); without the
    // block, as XDrawString does, when block is false. Leaves the context's font set to the
    // caller's font; ASCII text expects it set already.
    void Draw(unsigned long drawable, GC context, int x, int baseline, bool block = true) const;

private:
    // Consecutive characters from one font; a null font is a run of missing characters.
    struct Run {
        XFontStruct* Font;
        std::vector<XChar2b> Characters;
        int Width;
    };

    void Lay(const std::u32string& characters);

    XFontStruct* LineFont;
    const char* Ascii = nullptr;
    int AsciiLength = 0;
    std::vector<Run> Runs;
    int PixelWidth = 0;
    int BlockAscent = 0;
    int BlockDescent = 0;
    int Reach = 0;
    int Drop = 0;
    int BackReach = 0;
    int Rise = 0;
};

// Frees the fonts kept for non-ASCII text; the window manager calls it before closing the
// display. Safe to call twice.
void ReleaseTextFonts();

} // namespace quillby

#endif
