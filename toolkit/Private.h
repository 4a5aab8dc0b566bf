// What the toolkit's own files share and applications never see: Xlib itself, included first
// so that the unit headers declare their helpers on Xlib's types, and giving up. Not installed.
#ifndef QUILLBY_PRIVATE_H
#define QUILLBY_PRIVATE_H

#include "X11.h"

// For a failure the toolkit has reported and cannot go on from: records it, so that the
// program ends with status 1, and calls Terminate().
void GiveUp();
// True once GiveUp() has been called.
bool ToolkitGaveUp();

#endif
