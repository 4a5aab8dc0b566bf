// What the dispatcher shares with the windows and the alert about input: the server's
// auto-repeat, the keys windows hold and the button of the event being dispatched. Not
// installed.
#ifndef QUILLBY_DISPATCH_H
#define QUILLBY_DISPATCH_H

class SimpleWindow;

namespace quillby {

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

} // namespace quillby

#endif
