// The graphics context and font that windows draw with, kept while the display is open.
// Not installed.
#ifndef QUILLBY_WINDOWCONTEXT_H
#define QUILLBY_WINDOWCONTEXT_H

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
// Frees the kept context and fonts, and the sized text's; the window manager calls it before
// closing the display.
void ReleaseWindowDrawing();

} // namespace quillby

#endif
