// Scaling benchmark: what one call costs as a program does more of it. BENCH_CASE=bitmap
// times BENCH_COUNT DrawBitMap calls from ApiMain and says how many events they left queued;
// BENCH_CASE=timer opens BENCH_COUNT windows and counts a 1 ms timer's ticks in one second.
// Prints one "case count figure queued" line; bench/scaling.sh compares the counts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <quillby.h>

#include <X11/Xlib.h>

namespace {

SimpleWindow Canvas("Scaling benchmark", 8.0f, 6.0f, Position(1.0f, 1.0f));
std::vector<SimpleWindow*> Others;
int Ticks = 0;
std::chrono::steady_clock::time_point TimerStart;

int Setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : fallback;
}

int CountTicks() {
    ++Ticks;
    // Terminate's requests take a pass of the loop to come back: say the count once.
    if (Ticks > 0 && std::chrono::steady_clock::now() - TimerStart >= std::chrono::seconds(1)) {
        std::printf("timer %zu %d 0\n", Others.size() + 1, Ticks);
        std::fflush(stdout);
        Terminate();
        Ticks = -1000000;
    }
    return 0;
}

void TimeBitmaps(int count) {
    const Pixmap picture =
        XCreatePixmap(display, RootWindow(display, ScreenNbr), 16, 16,
                      static_cast<unsigned int>(DefaultDepth(display, ScreenNbr)));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        Canvas.DrawBitMap(picture, Position(0.5f, 0.5f), Position(0.4f, 0.4f));
    }
    XSync(display, False);
    const auto took = std::chrono::steady_clock::now() - start;
    const double perCall =
        std::chrono::duration<double, std::micro>(took).count() / static_cast<double>(count);
    std::printf("bitmap %d %.2f %d\n", count, perCall, XEventsQueued(display, QueuedAfterReading));
    std::fflush(stdout);
    XFreePixmap(display, picture);
}

} // namespace

int ApiMain() {
    const char* chosen = std::getenv("BENCH_CASE");
    const int count = Setting("BENCH_COUNT", 2000);
    Canvas.Open();
    if (chosen != nullptr && std::strcmp(chosen, "timer") == 0) {
        for (int i = 1; i < count; ++i) {
            Others.push_back(new SimpleWindow("Other", 0.5f, 0.5f, Position(10.0f, 1.0f)));
            Others.back()->Open();
        }
        Canvas.SetTimerCallback(CountTicks);
        TimerStart = std::chrono::steady_clock::now();
        Canvas.StartTimer(1);
        return 0;
    }
    TimeBitmaps(count);
    Terminate();
    return 0;
}
