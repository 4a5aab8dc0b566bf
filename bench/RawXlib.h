// What the raw Xlib benchmarks share: the connection, opened with the toolkit's scale, where the
// greeting starts, and colours by name.
#ifndef QUILLBY_BENCH_RAW_XLIB_H
#define QUILLBY_BENCH_RAW_XLIB_H

#include <X11/Xlib.h>

#include <cstring>

#include "Bench.h"

inline Display* display = nullptr;

// Opens the display named by the environment and takes the toolkit's scale from its width;
// false without a display.
inline bool OpenDisplay() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    SetScale(DisplayWidth(display, DefaultScreen(display)));
    return true;
}

// Where the greeting starts, as the toolkit centres it in its box: the middle of the box, the
// baseline half the font's height below it.
inline XPoint TextOrigin(XFontStruct* font) {
    const int x = Pixels((TextFrom.X + TextTo.X) / 2) -
                  XTextWidth(font, Text, static_cast<int>(std::strlen(Text))) / 2;
    const int baseline = Pixels((TextFrom.Y + TextTo.Y) / 2) + (font->ascent + font->descent) / 2;
    return XPoint{static_cast<short>(x), static_cast<short>(baseline)};
}

inline unsigned long Colour(const char* name) {
    XColor screen;
    XColor exact;
    XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &screen,
                     &exact);
    return screen.pixel;
}

#endif
