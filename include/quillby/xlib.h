// For an application that calls Xlib and the toolkit's helpers on Xlib's types (LoadFont,
// PlaceText, the font-loading GetGraphicsContext, IsWMCloseWindow): Xlib and quillby.h, in
// either order with any other include of them. The application keeps all of Xlib's names and
// macros.
#ifndef QUILLBY_XLIB_H
#define QUILLBY_XLIB_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "../quillby.h"

// quillby.h may have been read before Xlib; its headers' declarations on Xlib's types are read
// now.
#include "Alert.h"
#include "Graphic.h"
#include "MessageGraphic.h"

#endif
