// Xlib's declarations for the toolkit and its applications. Xlib defines Status, Bool, True,
// False and None as macros, and the toolkit uses some of those names itself (every window has
// a Status), so they are taken back here, once, after all the Xlib headers the toolkit needs.
// Anything else that needs more Xlib headers must include them before this one.
#ifndef QUILLBY_X11_H
#define QUILLBY_X11_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/XKBlib.h>

#undef Status
#undef Bool
#undef True
#undef False
#undef None

using XStatus = int;
using XBool = int;
constexpr int XTrue = 1;
constexpr int XFalse = 0;
constexpr unsigned long XNone = 0;

namespace quillby {

// What XGetGeometry reports of a window or pixmap: its root, place, size, border and depth.
struct DrawableGeometry {
    Window Root = 0;
    int X = 0;
    int Y = 0;
    unsigned int Width = 0;
    unsigned int Height = 0;
    unsigned int Border = 0;
    unsigned int Depth = 0;
};

// False when the server has no such drawable.
inline bool GetGeometry(Display* connection, Drawable drawable, DrawableGeometry& geometry) {
    return XGetGeometry(connection, drawable, &geometry.Root, &geometry.X, &geometry.Y,
                        &geometry.Width, &geometry.Height, &geometry.Border, &geometry.Depth) != 0;
}

} // namespace quillby

#endif
