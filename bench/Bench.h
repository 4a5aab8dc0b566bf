// What the toolkit benchmarks and their peers share: the shapes they draw, in centimetres, the
// toolkit's scale and conversion for the peers, the timing of a drawing call, the timer setting
// and the lines they print. Free of Xlib, so every side can include it.
#ifndef QUILLBY_BENCH_H
#define QUILLBY_BENCH_H

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/time.h>

struct Centimetres {
    float X;
    float Y;
};

// The toolkit's scale, whole pixels a centimetre, once SetScale has had the screen's width.
inline float Scale = 1.0f;

inline void SetScale(int screenWidth) {
    Scale = std::floor(static_cast<float>(screenWidth) / 29.0f);
}

// The toolkit's conversion: the product truncated toward zero.
inline int Pixels(float centimetres) {
    return static_cast<int>(static_cast<double>(Scale) * centimetres);
}

struct PixelBox {
    int X;
    int Y;
    int Width;
    int Height;
};

// The box between two corners in pixels, each corner converted on its own as the toolkit does.
inline PixelBox PixelsBetween(const Centimetres& from, const Centimetres& to) {
    const int x = Pixels(from.X);
    const int y = Pixels(from.Y);
    return PixelBox{x, y, Pixels(to.X) - x, Pixels(to.Y) - y};
}

// The window of the start-up, memory, latency and event-loop benchmarks: 350 x 140 pixels at
// (35, 35) on a 1024-pixel-wide screen.
constexpr float WindowWidth = 10.0f;
constexpr float WindowHeight = 4.0f;
constexpr Centimetres WindowCorner = {1.0f, 1.0f};

constexpr float CanvasWidth = 10.0f;
constexpr float CanvasHeight = 8.0f;
constexpr Centimetres CanvasCorner = {1.0f, 1.0f};

// Rectangle and ellipse share their box; the text is centred in a box of its own.
constexpr Centimetres BoxFrom = {1.0f, 1.0f};
constexpr Centimetres BoxTo = {4.0f, 3.0f};
constexpr Centimetres LineFrom = {1.0f, 1.0f};
constexpr Centimetres LineTo = {8.0f, 6.0f};
constexpr float LineThickness = 0.1f;
constexpr int StarCount = 5;
constexpr Centimetres Star[StarCount] = {
    {5.0f, 1.0f}, {6.2f, 5.0f}, {3.0f, 2.5f}, {7.0f, 2.5f}, {3.8f, 5.0f}};
constexpr Centimetres TextFrom = {3.0f, 2.0f};
constexpr Centimetres TextTo = {7.0f, 3.0f};
constexpr const char* Text = "namaste QT207 students";
// The same 22 characters' worth beyond ASCII: Latin and Cyrillic in the window font's own
// cells, and Chinese from a second font.
constexpr const char* CyrillicText = "namasté QT207 студенты";
constexpr const char* ChineseText = "namaste QT207 学生们好";

// Calls draw until a second has passed, then sync, so that the server's work is counted too;
// returns the calls per second. Syncing only at the end lets the server draw while the client
// goes on, as it does in an application; the socket's buffers bound how far it lags behind.
template <typename Draw, typename Sync> double CallsPerSecond(Draw draw, Sync sync) {
    constexpr int Batch = 100;
    const auto start = std::chrono::steady_clock::now();
    long calls = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        for (int i = 0; i < Batch; ++i) {
            draw();
        }
        calls += Batch;
    }
    sync();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(calls) / elapsed.count();
}

// The timer period of the event-loop benchmarks in ms, from BENCH_TIMER_MS; 0 for none.
inline int TimerInterval() {
    const char* value = std::getenv("BENCH_TIMER_MS");
    return value != nullptr ? std::atoi(value) : 0;
}

// Prints "late MS": how many ms more than the interval passed between two ticks.
inline void ReportLateness(uint32_t previousTick, uint32_t tick, int interval) {
    std::printf("late %ld\n", static_cast<long>(tick - previousTick) - interval);
    std::fflush(stdout);
}

// Wall-clock milliseconds, modulo 2^32: the toolkit's timer clock.
inline uint32_t WallMilliseconds() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
}

// How many windows to show, from BENCH_WINDOWS; 1 without it.
inline int WindowCount() {
    const char* value = std::getenv("BENCH_WINDOWS");
    return value != nullptr ? std::atoi(value) : 1;
}

// Prints "shown" once every window is on the screen with its drawing.
inline void ReportShown() {
    std::printf("shown\n");
    std::fflush(stdout);
}

// The monotonic clock in ns: the clock of the click latency, on both of its ends.
inline long long MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Prints "click NS", NS the monotonic clock in ns, when a click has reached the program.
inline void ReportClick() {
    std::printf("click %lld\n", MonotonicNanoseconds());
    std::fflush(stdout);
}

// Times the primitive, named after the toolkit call so that the two sides pair up, and prints
// "name calls/s"; only the one named by BENCH_PRIMITIVE when that is set.
template <typename Draw, typename Sync> void Measure(const char* primitive, Draw draw, Sync sync) {
    const char* wanted = std::getenv("BENCH_PRIMITIVE");
    if (wanted != nullptr && std::strcmp(wanted, primitive) != 0) {
        return;
    }
    std::printf("%s %.0f\n", primitive, CallsPerSecond(draw, sync));
    std::fflush(stdout);
}

#endif
