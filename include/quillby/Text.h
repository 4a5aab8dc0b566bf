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

#endif
