// Scaling benchmark: what one call costs as a program does more of it. BENCH_CASE=bitmap
// times BENCH_COUNT DrawBitMap calls from ApiMain and says how many events they left queued;
// BENCH_CASE=timer opens BENCH_COUNT windows and counts a 1 ms timer's ticks in one second;
// BENCH_CASE=every runs BENCH_COUNT Every timers of BENCH_COUNT ms each, a millisecond apart,
// so that one ticks every millisecond whatever the count, and says the CPU time a tick costs
// over two seconds, in microseconds. Prints one "case count figure queued" line;
// bench/scaling.sh compares the counts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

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

double CpuMicroseconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const auto micro = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_usec);
    };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

void TimeEveryTimers(int count) {
    static int ticks = 0;
    static double cpu = 0;
    static int counted = 0;
    for (int i = 0; i < count; ++i) {
        Canvas.After(i, [count] { Canvas.Every(count, [] { ++ticks; }); });
    }
    // Once every timer runs: two seconds counted.
    Canvas.After(count + 200, [] {
        cpu = CpuMicroseconds();
        counted = ticks;
    });
    Canvas.After(count + 2200, [count] {
        const int made = ticks - counted;
        std::printf("every %d %.3f 0\n", count, (CpuMicroseconds() - cpu) / made);
        std::fflush(stdout);
        Terminate();
    });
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
    if (chosen != nullptr && std::strcmp(chosen, "every") == 0) {
        TimeEveryTimers(count);
        return 0;
    }
    TimeBitmaps(count);
    Terminate();
    return 0;
}
