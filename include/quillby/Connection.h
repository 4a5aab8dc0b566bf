// The display connection and the colours every drawing unit reads, the clock, the wait on the
// connection and the toolkit's way of giving up. The window manager opens and closes them.
#ifndef QUILLBY_CONNECTION_H
#define QUILLBY_CONNECTION_H

#include <cstdint>

#include "XForward.h"

extern _XDisplay* display;
extern int ScreenNbr;
// The eight drawing colours' pixels, indexed by color.
extern unsigned long ColorTable[8];
// True for the eight drawing colours, the only values ColorTable may be indexed with.
inline bool KnownColor(int colour) {
    return colour >= 0 && colour < 8;
}
// Push-button greys, indexed by ButtonGrey.
extern unsigned long ButtonColorTable[3];
extern const char* ColorName[8];
extern const char* SecondChoiceColors[8];
extern const char* ButtonColorName[3];
extern const char* SecondChoiceButtonColors[3];

enum ButtonGrey { ButtonFace = 0, ButtonLightEdge = 1, ButtonDarkEdge = 2 };

// Asks every registered window to close; the event loop then closes them one by one.
void Terminate();

// Flushes, then blocks until new events arrive, at most the given time (-1: no limit).
// Returns at once when the flush itself brought events in. Events that were already in
// Xlib's queue do not count.
void WaitForConnection(int milliseconds);

// Wall-clock milliseconds, modulo 2^32. On a clock failure: the last good reading.
uint32_t GetMilliseconds();
// Milliseconds on a clock that no one can set, modulo 2^32, for bounded waits.
uint32_t GetMonotonicMilliseconds();

// Notes a window or pixmap that another client may destroy or has destroyed: a protocol error
// saying it does not exist is absorbed (ErrorPolicy.cpp). The last few such resources are
// remembered.
void AbsorbErrorsOn(unsigned long resource);
bool AbsorbsErrorsOn(unsigned long resource);

#endif
