// A toolkit application for quillby-snap's tests. QUILLBY_SCENARIO picks how it behaves;
// what the tests watch for is written to standard output, a line at a time.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <quillby.h>

namespace {

// Titled "Snap", or as SNAP_TITLE says.
std::string Title() {
    const char* chosen = std::getenv("SNAP_TITLE");
    return chosen == nullptr ? "Snap" : chosen;
}

SimpleWindow Snap(Title(), 8.0f, 4.0f, Position(2.0f, 2.0f));

// Marks each click with a red square, so that pictures before and after one differ.
int MarkClick(const Position& where) {
    std::cout << "click " << where.GetXDistance() << " " << where.GetYDistance() << std::endl;
    Snap.RenderRectangle(where - Position(0.2f, 0.2f), where + Position(0.2f, 0.2f), Red, true);
    return 0;
}

int Crash() {
    std::cout << "crashing" << std::endl;
    std::abort();
}

int CrashOnClick(const Position&) {
    return Crash();
}

int ExitWithSeven() {
    std::cout << "exiting with 7" << std::endl;
    std::exit(7);
}

int TerminateOnTick() {
    Terminate();
    return 0;
}

// A bar that grows by a step each tick, so that every frame of a recording differs.
int Grow() {
    static int steps = 0;
    steps = (steps + 1) % 70;
    Snap.RenderRectangle(Position(0.5f, 1.5f), Position(7.5f, 2.5f), White, true);
    Snap.RenderRectangle(Position(0.5f, 1.5f), Position(0.5f + steps * 0.1f, 2.5f), Blue, true);
    return 0;
}

void SleepForever() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

int SleepOnClick(const Position&) {
    std::cout << "sleeping in the callback" << std::endl;
    SleepForever();
    return 0;
}

// Many more windows, each a small one; they stay open until closed.
std::vector<std::unique_ptr<SimpleWindow>> Many;

void OpenMany(int count) {
    for (int number = 0; number < count; ++number) {
        Many.push_back(std::make_unique<SimpleWindow>(
            "Many", 2.0f, 1.0f, Position(0.1f * (number % 200), 0.05f * (number % 100))));
        Many.back()->Open();
    }
}

} // namespace

int ApiMain() {
    const char* chosen = std::getenv("QUILLBY_SCENARIO");
    const std::string scenario = chosen == nullptr ? "" : chosen;
    if (scenario == "no-window") {
        SleepForever();
    }
    Snap.Open();
    if (scenario == "clicks") {
        Snap.SetMouseClickCallback(MarkClick);
    } else if (scenario == "crash-on-click") {
        Snap.SetMouseClickCallback(CrashOnClick);
    } else if (scenario == "crash-soon") {
        Snap.SetTimerCallback(Crash);
        Snap.StartTimer(300);
    } else if (scenario == "hang") {
        SleepForever();
    } else if (scenario == "exit-7") {
        Snap.SetTimerCallback(ExitWithSeven);
        Snap.StartTimer(200);
    } else if (scenario == "terminate") {
        Snap.SetTimerCallback(TerminateOnTick);
        Snap.StartTimer(200);
    } else if (scenario == "sleep-on-click") {
        Snap.SetMouseClickCallback(SleepOnClick);
    } else if (scenario == "windows-500") {
        OpenMany(499);
    } else if (scenario == "grow") {
        Snap.SetTimerCallback(Grow);
        Snap.StartTimer(20);
    }
    std::cout << "ready" << std::endl;
    return 0;
}
