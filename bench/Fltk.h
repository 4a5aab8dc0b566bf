// What the FLTK benchmarks share: the display, opened with the toolkit's scale, and the rectangle.
#ifndef QUILLBY_BENCH_FLTK_H
#define QUILLBY_BENCH_FLTK_H

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "Bench.h"

// Opens the display and takes the toolkit's scale from its width.
inline void OpenDisplay() {
    fl_open_display();
    SetScale(Fl::w());
}

// The toolkit's filled rectangle with its black border, on the current window.
inline void DrawBox() {
    const int x = Pixels(BoxFrom.X);
    const int y = Pixels(BoxFrom.Y);
    fl_color(FL_BLUE);
    fl_rectf(x, y, Pixels(BoxTo.X) - x, Pixels(BoxTo.Y) - y);
    fl_color(FL_BLACK);
    fl_rect(x, y, Pixels(BoxTo.X) - x, Pixels(BoxTo.Y) - y);
}

#endif
