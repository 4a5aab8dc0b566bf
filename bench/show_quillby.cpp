// Showing windows, toolkit side: opens BENCH_WINDOWS windows (1 without it), draws a blue
// rectangle and the greeting in each, prints "shown", then stays in the event loop: a click on
// the last window prints "click NS", covered windows repaint from their backing copy, and with
// BENCH_TIMER_MS a timer prints how late each period ended. The benchmark measures the time to
// "shown", memory and CPU time from outside.
#include <cstdint>
#include <memory>
#include <vector>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"

namespace {

std::vector<std::unique_ptr<SimpleWindow>> Windows;
int Interval = 0;
uint32_t LastTick = 0;

Position At(const Centimetres& point) {
    return Position(point.X, point.Y);
}

int Tick() {
    const uint32_t now = GetMilliseconds();
    ReportLateness(LastTick, now, Interval);
    LastTick = now;
    return 0;
}

int Clicked(const Position&) {
    ReportClick();
    return 0;
}

} // namespace

int ApiMain() {
    const int count = WindowCount();
    for (int i = 0; i < count; ++i) {
        Windows.push_back(std::make_unique<SimpleWindow>("Window benchmark", WindowWidth,
                                                         WindowHeight, At(WindowCorner)));
        SimpleWindow& window = *Windows.back();
        window.Open();
        window.RenderRectangle(At(BoxFrom), At(BoxTo), Blue, true);
        window.RenderText(At(TextFrom), At(TextTo), Text, Black, White);
    }
    SimpleWindow& last = *Windows.back();
    last.SetMouseClickCallback(Clicked);
    Interval = TimerInterval();
    if (Interval > 0) {
        last.SetTimerCallback(Tick);
        LastTick = GetMilliseconds();
        last.StartTimer(Interval);
    }
    XSync(display, False);
    ReportShown();
    return 0;
}
