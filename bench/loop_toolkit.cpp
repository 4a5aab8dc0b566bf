// Event-loop benchmark, toolkit side: one open window, idle, or running a timer when
// BENCH_TIMER_MS is set, whose ticks print how late each period ended, in ms. Prints "ready"
// when its window is open; the benchmark measures its CPU time from outside.
#include <cstdint>

#include <quillby.h>

#include "Bench.h"

SimpleWindow Loop("Event loop benchmark", 10.0f, 4.0f, Position(1.0f, 1.0f));

namespace {

int Interval = 0;
uint32_t LastTick = 0;

int Tick() {
    const uint32_t now = GetMilliseconds();
    ReportLateness(LastTick, now, Interval);
    LastTick = now;
    return 0;
}

} // namespace

int ApiMain() {
    Loop.Open();
    Interval = TimerInterval();
    if (Interval > 0) {
        Loop.SetTimerCallback(Tick);
        LastTick = GetMilliseconds();
        Loop.StartTimer(Interval);
    }
    ReportReady();
    return 0;
}
