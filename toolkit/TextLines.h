// A text laid out in lines as a window's text style draws it: at size 0 WindowFont's one line
// (or its bold form's) in core fonts, at any other size lines in DejaVu Sans and the CJK
// fonts, drawn with Xft. Not installed.
#ifndef QUILLBY_TEXTLINES_H
#define QUILLBY_TEXTLINES_H

#include "Private.h"

#include <memory>
#include <string>
#include <vector>

namespace quillby {

// The largest text size, in centimetres: glyphs of a larger one would take the memory of a
// picture far larger than the screen.
constexpr float LargestTextSize = 20.0f;

class TextLines {
public:
    virtual ~TextLines() = default;

    // Each line's drawn width in pixels.
    std::vector<int> Widths;
    // The line's block: from Ascent above each baseline to Descent below it; lines follow each
    // other by Ascent + Descent.
    int Ascent = 0;
    int Descent = 0;
    // How far glyphs may reach beyond the lines' blocks, on any side.
    int Reach = 0;

    int LineHeight() const { return Ascent + Descent; }
    int Width() const;
    int Height() const { return LineHeight() * static_cast<int>(Widths.size()); }

    // Whether DrawLine fills the line's block itself (WindowFont's image text); else the
    // caller fills the lines' block before drawing them.
    bool FillsBlock = false;

    // Draws one line, its baseline's left end at (x, baseline), in the context's foreground;
    // on its block of the context's background when block is true and FillsBlock is. A
    // drawable that is a backing copy (a pixmap the toolkit made, which no other client can
    // take from under a picture of it) may be drawn on through state kept for it.
    virtual void DrawLine(unsigned long drawable, bool isCopy, GC context, size_t line, int x,
                          int baseline, bool block) const = 0;
};

// The text laid out at the size in centimetres (0: WindowFont), bold or not; null when the
// font cannot be loaded (WindowFont's message then said so). Ill-formed UTF-8 gives the
// operation's hint.
std::unique_ptr<TextLines> LayText(const std::string& text, float size, bool bold,
                                   const char* operation);

} // namespace quillby

#endif
