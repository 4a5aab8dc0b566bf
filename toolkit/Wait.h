// Bounded waits: the wait on the display connection and a clock that no one can set. Not
// installed.
#ifndef QUILLBY_WAIT_H
#define QUILLBY_WAIT_H

#include <cstdint>

namespace quillby {

// Flushes, then blocks until new events arrive, at most the given time (-1: no limit).
// Returns at once when the flush itself brought events in. Events that were already in
// Xlib's queue do not count.
void WaitForConnection(int milliseconds);

// Shows what windows drew into their backing copies and do not show yet: a wait that hands
// control to the user calls it first. Does nothing until the window manager has started.
void ShowPendingDrawing();

// Milliseconds on a clock that no one can set, modulo 2^32, for bounded waits.
uint32_t GetMonotonicMilliseconds();

} // namespace quillby

#endif
