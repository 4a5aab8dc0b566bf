// Text measured as the windows draw it, in centimetres, so that a program can centre,
// right-align or box its own text.
#ifndef QUILLBY_TEXT_H
#define QUILLBY_TEXT_H

#include <string>

// The width that RenderText's string forms draw the UTF-8 text in: the sum of its characters'
// widths (9 pixels each for the Latin, Greek and Cyrillic letters of WindowFont; Chinese,
// Japanese and Korean ones are wider), in centimetres. 0 before the display is open and when
// the font cannot be loaded.
float TextWidth(const std::string& text);

// The height of a line of window text, the font's ascent plus its descent, in centimetres.
// RenderText puts the baseline half this height below its point, whatever the characters.
float TextHeight();

// The width and height of the text drawn at a size, in centimetres, as SetTextSize takes it,
// and bold or not: the widest of its lines, and the height of all its lines ("\n" starts
// one). Size 0 measures WindowFont's one line, as the forms above do.
float TextWidth(const std::string& text, float size, bool bold = false);
float TextHeight(const std::string& text, float size, bool bold = false);

#endif
