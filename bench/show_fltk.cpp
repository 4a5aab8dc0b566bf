// Showing windows, FLTK side: what show_quillby.cpp does, with FLTK 1.3 windows that draw
// the rectangle and the greeting in draw(), which FLTK calls on every exposure.
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdint>
#include <vector>

#include "Fltk.h"

namespace {

// Opens Count windows at one spot; each window's first draw() raises Shown, and the draw that
// brings it up to Count reports. A timeout that books its own successor reports lateness.
// Fl::run() drives drawing, clicks and timeouts, so Count has to be set before it starts.
int Count;
int Shown = 0;
int Interval;
uint32_t LastTick;

void Tick(void*) {
    const uint32_t now = WallMilliseconds();
    ReportLateness(LastTick, now, Interval);
    LastTick = now;
    // An FLTK timeout fires once, so each tick books the next; an Interval of 50 becomes 0.05
    // seconds.
    Fl::add_timeout(Interval / 1000.0, Tick);
}

class BenchWindow : public Fl_Window {
public:
    BenchWindow()
        : Fl_Window(Pixels(WindowCorner.X), Pixels(WindowCorner.Y), Pixels(WindowWidth),
                    Pixels(WindowHeight), "Window benchmark") {}

    void draw() override {
        fl_color(FL_WHITE);
        fl_rectf(0, 0, w(), h());
        DrawBox();
        fl_font(FL_COURIER, 15);
        fl_draw(Text, Pixels(TextFrom.X), Pixels(TextFrom.Y), Pixels(TextTo.X - TextFrom.X),
                Pixels(TextTo.Y - TextFrom.Y), FL_ALIGN_CENTER);
        if (!Drawn) {
            Drawn = true;
            if (++Shown == Count) {
                // Waits until the X server has handled the drawing requests, so the report doesn't
                // come before them.
                XSync(fl_display, False);
                ReportShown();
            }
        }
    }

    int handle(int event) override {
        if (event == FL_PUSH) {
            // Accepting the press is what makes FLTK send this window the matching FL_RELEASE.
            return 1;
        }
        if (event == FL_RELEASE) {
            ReportClick();
            return 1;
        }
        return Fl_Window::handle(event);
    }

private:
    bool Drawn = false;
};

} // namespace

int main() {
    OpenDisplay();
    Count = WindowCount();
    std::vector<BenchWindow*> windows;
    for (int i = 0; i < Count; ++i) {
        windows.push_back(new BenchWindow());
        // The constructor leaves the window as FLTK's current group; without end() the next window
        // would become its child.
        windows.back()->end();
        windows.back()->show();
    }
    Interval = TimerInterval();
    if (Interval > 0) {
        LastTick = WallMilliseconds();
        Fl::add_timeout(Interval / 1000.0, Tick);
    }
    return Fl::run();
}
