// What the toolkit's own files share and applications never see: Xlib itself, included first
// so that the unit headers declare their helpers on Xlib's types, giving up, and the context
// and font that windows draw with. Not installed.
#ifndef QUILLBY_PRIVATE_H
#define QUILLBY_PRIVATE_H

#include "X11.h"

// For a failure the toolkit has reported and cannot go on from: records it, so that the
// program ends with status 1, and calls Terminate().
void GiveUp();
// True once GiveUp() has been called.
bool ToolkitGaveUp();

// The one context that windows draw with, on their X windows and backing pixmaps: made at the
// first call and kept while the display is open. It keeps whatever the last drawing set, so
// each drawing sets every field it uses.
GC WindowContext();
// WindowFont, loaded at the first call that can load it and then kept while the display is
// open; null while it cannot be loaded, and then each call reports it again as LoadFont does.
XFontStruct* WindowTextFont();
// The longest request the server takes, in 4-byte units: larger with BIG-REQUESTS.
long MaxRequestUnits();

// True for an object in the frame of a function that main called, directly or not: a window
// declared inside ApiMain, say, rather than outside every function or made with new.
bool DeclaredInAFunction(const void* object);

// Frees the kept context and font; the window manager calls it before closing the display.
void ReleaseWindowDrawing();

class SimpleWindow;

// Asks the server, once for the connection, to repeat only presses while a key is held, so
// that a held key is let go once. Where the server refuses, the dispatcher drops the release
// and press pairs that auto-repeat makes.
void AskForDetectableAutoRepeat();
// The server's answer: true once it repeats only presses for this connection.
extern bool RepeatsPressesOnly;
// Whether a registered window follows the keys held in it.
bool AnyWindowWatchesKeys();
// The button of the click, press or drag being dispatched to the window; 0 when none is.
int ButtonInDispatch(const SimpleWindow* window);

#endif
