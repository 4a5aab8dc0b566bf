// Animation benchmark, toolkit side: a window of 20 stripes, all in one colour, the colour
// changing from red to blue and back with every frame. BENCH_FROM=callback draws a frame on
// each tick of a 5 ms timer; without it a loop in ApiMain draws one every 5 ms. Prints "shown"
// once the first frame is on the screen; another client then photographs the window and
// counts the half-drawn frames, those of more than one colour.
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <thread>

#include <quillby.h>

#include "Bench.h"

SimpleWindow Film("Animation benchmark", WindowWidth, WindowHeight,
                  Position(WindowCorner.X, WindowCorner.Y));

namespace {

constexpr int Stripes = 20;
constexpr int FrameMilliseconds = 5;

int DrawFrame() {
    static int frame = 0;
    const color colour = frame++ % 2 == 0 ? Red : Blue;
    for (int stripe = 0; stripe < Stripes; ++stripe) {
        const float top = WindowHeight * static_cast<float>(stripe) / Stripes;
        Film.RenderRectangle(Position(0.0f, top),
                             Position(WindowWidth, top + WindowHeight / Stripes), colour, false);
    }
    return 0;
}

} // namespace

int ApiMain() {
    Film.Open();
    DrawFrame();
    ReportShown();
    const char* from = std::getenv("BENCH_FROM");
    if (from != nullptr && std::strcmp(from, "callback") == 0) {
        Film.SetTimerCallback(DrawFrame);
        Film.StartTimer(FrameMilliseconds);
        return 0;
    }
    while (Film.GetStatus() == WindowOpen) {
        DrawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(FrameMilliseconds));
    }
    return 0;
}
