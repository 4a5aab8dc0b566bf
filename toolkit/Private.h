// The prelude of every toolkit source file, which applications never see: Xlib, with its
// macros taken back, and giving up. The toolkit's internal names live in namespace quillby,
// so that an application's own names never meet them; its files use them unqualified.
// Not installed.
#ifndef QUILLBY_PRIVATE_H
#define QUILLBY_PRIVATE_H

#include "X11.h"

#include "GiveUp.h"

using namespace quillby;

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
