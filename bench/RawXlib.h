// What the raw Xlib benchmarks share: the connection, the toolkit's scale and its conversion,
// and colours by name.
#ifndef QUILLBY_BENCH_RAW_XLIB_H
#define QUILLBY_BENCH_RAW_XLIB_H

#include <X11/Xlib.h>

#include <cmath>

inline Display* display = nullptr;
inline float scale = 1.0f;

// Opens the display named by the environment and takes the toolkit's scale from its width;
// false without a display.
inline bool OpenDisplay() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    scale = std::floor(static_cast<float>(DisplayWidth(display, DefaultScreen(display))) / 29.0f);
    return true;
}

// The toolkit's conversion: the product truncated toward zero.
inline int Pixels(float centimetres) {
    return static_cast<int>(static_cast<double>(scale) * centimetres);
}

inline unsigned long Colour(const char* name) {
    XColor screen;
    XColor exact;
    XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &screen,
                     &exact);
    return screen.pixel;
}

#endif
