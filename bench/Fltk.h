// What the FLTK benchmarks share: the display, opened with the toolkit's scale, and the rectangle.
#ifndef QUILLBY_BENCH_FLTK_H
#define QUILLBY_BENCH_FLTK_H

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "Bench.h"

// Opens the display and takes the toolkit's scale from its width.
inline void OpenDisplay() {
    fl_open_display();
    SetScale(Fl::w());
}

// Shows the window at the toolkit's canvas place and size, waits until it is drawn, and makes
// it the one FLTK draws on.
inline void ShowCanvas(Fl_Window& window) {
    window.end();
    window.show();
    while (!window.visible() || window.damage() != 0) {
        Fl::wait(0.1);
    }
    Fl::flush();
    window.make_current();
}

// The toolkit's filled rectangle with its black border, on the current window.
inline void DrawBox() {
    const PixelBox box = PixelsBetween(BoxFrom, BoxTo);
    fl_color(FL_BLUE);
    fl_rectf(box.X, box.Y, box.Width, box.Height);
    fl_color(FL_BLACK);
    fl_rect(box.X, box.Y, box.Width, box.Height);
}

#endif
