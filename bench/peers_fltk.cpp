// Drawing as the peers draw, FLTK side: the same text at the same pixel size in FLTK's sans
// font (Xft, as Debian builds FLTK), with no block, straight on a shown window, which is all
// FLTK draws (it keeps no copy). Prints the "primitive calls/s" line.
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "Fltk.h"
#include "Peers.h"

int main() {
    OpenDisplay();
    Fl_Window window(Pixels(CanvasCorner.X), Pixels(CanvasCorner.Y), Pixels(CanvasWidth),
                     Pixels(CanvasHeight), "Peers benchmark");
    ShowCanvas(window);
    const int size = Pixels(TextSizeCm);
    fl_font(FL_HELVETICA, size);
    const int x = Pixels(TextLeft);
    const int baseline = Pixels(TextTop) + fl_height() - fl_descent();
    // The first drawing loads the font, as the toolkit's side is prepared.
    fl_draw(SizedText, x, baseline);
    Measure(
        SizedTextRow,
        [&] {
            fl_color(FL_BLACK);
            fl_font(FL_HELVETICA, size);
            fl_draw(SizedText, x, baseline);
        },
        [] { XSync(fl_display, False); });
    return 0;
}
