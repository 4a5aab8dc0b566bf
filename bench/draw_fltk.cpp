// Drawing benchmark, FLTK side: the toolkit's filled rectangle, ellipse and boxed text drawn
// with FLTK 1.3 straight on a shown window, which is all FLTK draws (it keeps no copy). Prints
// "primitive calls/s" lines as the other sides do.
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "Fltk.h"

namespace {

// The toolkit's filled ellipse with its black outline.
void DrawEllipse() {
    const PixelBox box = PixelsBetween(BoxFrom, BoxTo);
    fl_color(FL_BLUE);
    fl_pie(box.X, box.Y, box.Width, box.Height, 0.0, 360.0);
    fl_color(FL_BLACK);
    fl_arc(box.X, box.Y, box.Width, box.Height, 0.0, 360.0);
}

void DrawTextOf(const char* text) {
    fl_color(FL_WHITE);
    const PixelBox box = PixelsBetween(TextFrom, TextTo);
    fl_rectf(box.X, box.Y, box.Width, box.Height);
    fl_color(FL_BLACK);
    fl_font(FL_COURIER, 15);
    fl_draw(text, box.X, box.Y, box.Width, box.Height, FL_ALIGN_CENTER);
}

void DrawText() {
    DrawTextOf(Text);
}

void DrawCyrillicText() {
    DrawTextOf(CyrillicText);
}

void DrawChineseText() {
    DrawTextOf(ChineseText);
}

void Sync() {
    XSync(fl_display, False);
}

} // namespace

int main() {
    OpenDisplay();
    Fl_Window window(Pixels(CanvasCorner.X), Pixels(CanvasCorner.Y), Pixels(CanvasWidth),
                     Pixels(CanvasHeight), "Drawing benchmark");
    ShowCanvas(window);
    Measure("RenderRectangle", DrawBox, Sync);
    Measure("RenderEllipse", DrawEllipse, Sync);
    Measure("RenderText (box)", DrawText, Sync);
    Measure("RenderText (box), Cyrillic", DrawCyrillicText, Sync);
    Measure("RenderText (box), Chinese", DrawChineseText, Sync);
    return 0;
}
