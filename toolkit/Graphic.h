// Helpers shared by every drawing operation: graphics contexts and fonts.
#ifndef QUILLBY_GRAPHIC_H
#define QUILLBY_GRAPHIC_H

#include <string>

#include "X11.h"

// A new context on the drawable with these two pixels; the caller frees it with XFreeGC.
GC GetGraphicsContext(unsigned long drawable, unsigned long foreground, unsigned long background);

// Loads a core font into *font (null on failure, with a message); 1 if loaded, else 0. The
// caller frees the font with XFreeFont.
int LoadFont(XFontStruct** font, const std::string& name);

#endif
