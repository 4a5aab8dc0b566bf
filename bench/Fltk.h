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
    const PixelBox box = PixelsBetween(BoxFrom, BoxTo);
    fl_color(FL_BLUE);
    fl_rectf(box.X, box.Y, box.Width, box.Height);
    fl_color(FL_BLACK);
    fl_rect(box.X, box.Y, box.Width, box.Height);
}

#endif
