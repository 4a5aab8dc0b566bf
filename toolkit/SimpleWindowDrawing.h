// The graphics context and font that windows draw with, kept while the display is open.
// Not installed.
#ifndef QUILLBY_SIMPLEWINDOWDRAWING_H
#define QUILLBY_SIMPLEWINDOWDRAWING_H

#include "X11.h"

namespace quillby {

// The one context that windows draw with, on their X windows and backing pixmaps: made at the
// first call and kept while the display is open. It keeps whatever the last drawing set, so
// each drawing sets every field it uses.
GC WindowContext();
// WindowFont, loaded at the first call that can load it and then kept while the display is
// open; null while it cannot be loaded, and then each call reports it again as LoadFont does.
XFontStruct* WindowTextFont();
// ButtonFont, WindowFont's bold form, kept in the same way; WindowTextFont() when the server
// lacks it.
XFontStruct* WindowBoldFont();
// Frees the kept context and font; the window manager calls it before closing the display.
void ReleaseWindowDrawing();

// XRender keeps a picture of each window and backing copy that pictures are drawn on, made at
// the first drawing there. A window forgets those of its X window and its copy before it
// destroys or replaces them; exists is false when another client destroyed the drawable, and
// the server the picture with it. The error policy absorbs an XRender error saying that such
// a picture, kept or lately forgotten, does not exist, as happens when another client destroyed
// its window. The picture unit sets both at its first such picture; until then they are null,
// so that a program that draws no picture links none of the picture code.
extern void (*ForgetPictureTarget)(unsigned long drawable, bool exists);
extern bool (*IsErrorOnVanishedPictureTarget)(int errorCode, unsigned long resource);

} // namespace quillby

#endif
