// The display connection and the colours every drawing unit reads, and the timers' clock. The
// window manager opens and closes the connection and fills the colour tables.
#ifndef QUILLBY_CONNECTION_H
#define QUILLBY_CONNECTION_H

#include <cstdint>

#include "XForward.h"

extern _XDisplay* display;
extern int ScreenNbr;
// The eight drawing colours' pixels, indexed by color.
extern unsigned long ColorTable[8];
// Push-button greys: face, light edge, dark edge.
extern unsigned long ButtonColorTable[3];
extern const char* ColorName[8];
extern const char* SecondChoiceColors[8];
extern const char* ButtonColorName[3];
extern const char* SecondChoiceButtonColors[3];

// Wall-clock milliseconds, modulo 2^32. On a clock failure: the last good reading.
uint32_t GetMilliseconds();

#endif
