// Colours beyond the eight: from red, green and blue, or by name. Each gives a color that
// every drawing operation takes where it takes Black or Red (shapes, outlines, lines, text and
// its background, Clear). The eight keep their values; these are values past them.
#ifndef QUILLBY_COLOR_H
#define QUILLBY_COLOR_H

#include <string>

#include "Constants.h"

// The colour of these amounts of red, green and blue, each from 0 to 255; an amount outside
// that is taken as the nearest end, with a hint. On a screen of fewer colours the drawing
// takes the nearest one the screen can show.
color Rgb(int red, int green, int blue);

// The colour of a name from the X colour database, in any case and with or without spaces:
// "orange", "pink", "brown", "purple", "grey" (or "gray"), "sky blue", "DarkGreen", and
// "#ff8000" as a web page writes it. A name the database does not have gives a colour that
// draws nothing, with a hint when it is drawn, as color(9) does. May be called before the
// display is open (a global's initialiser): the name is then looked up at its first drawing.
color NamedColor(const std::string& name);

#endif
