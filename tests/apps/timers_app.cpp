// A toolkit application for the timer tests: Every and After timers in the real main loop.
// Each tick writes "NAME MS", the milliseconds since ApiMain began on the monotonic clock;
// the program ends by itself. QUILLBY_SCENARIO picks what ApiMain does.
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <time.h>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow One("One", 6.0f, 4.0f, Position(1.0f, 1.0f));
SimpleWindow Two("Two", 6.0f, 4.0f, Position(8.0f, 1.0f));

double Started = 0;

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Tick(const std::string& name) {
    std::cout << name << " " << NowMs() - Started << std::endl;
}

int OldTick() {
    Tick("old");
    return 0;
}

// Several timers in one window, the old one beside them, a one-shot, and a lambda that keeps
// its own count and stops its own timer at its third tick.
void Several() {
    One.Open();
    One.Every(20, [] { Tick("fast"); });
    One.Every(100, [] { Tick("slow"); });
    One.After(300, [] { Tick("once"); });
    One.SetTimerCallback(OldTick);
    One.StartTimer(250);
    auto self = std::make_shared<int>(0);
    *self = One.Every(30, [self, count = 0]() mutable {
        Tick("self" + std::to_string(++count));
        if (count == 3) {
            One.StopTimer(*self);
        }
    });
    One.After(1000, [] {
        Tick("end");
        Terminate();
    });
}

// 60 ticks a second: the time from the first tick to the 121st is 120 periods.
void Rate() {
    One.Open();
    static int ticks = 0;
    static double first = 0;
    One.Every(1000.0 / 60, [] {
        ++ticks;
        if (ticks == 1) {
            first = NowMs();
        } else if (ticks == 121) {
            std::cout << "elapsed " << NowMs() - first << std::endl;
            Terminate();
        }
    });
}

// A window whose timers stop when it closes, while another window's go on; a window deleted
// by its own timer; a number of one window stopped through another, which leaves it running.
void Closing() {
    One.Open();
    Two.Open();
    One.Every(10, [] { Tick("one"); });
    const int two = Two.Every(50, [] { Tick("two"); });
    One.StopTimer(two);
    SimpleWindow* doomed = new SimpleWindow("Doomed", 4.0f, 3.0f, Position(1.0f, 8.0f));
    doomed->Open();
    doomed->Every(10, [doomed] {
        Tick("doomed");
        delete doomed;
    });
    Two.After(200, [] {
        One.Close();
        Tick("closed");
    });
    Two.After(600, [] {
        Tick("end");
        Terminate();
    });
}

// Timers made before their window opens start counting when it does.
void BeforeOpen() {
    One.Every(100, [] { Tick("every"); });
    One.After(50, [] { Tick("after"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Tick("open");
    One.Open();
    One.After(500, [] {
        Tick("end");
        Terminate();
    });
}

} // namespace

int ApiMain() {
    Started = NowMs();
    const std::string chosen = Scenario();
    if (chosen == "several") {
        Several();
    } else if (chosen == "rate") {
        Rate();
    } else if (chosen == "closing") {
        Closing();
    } else if (chosen == "before-open") {
        BeforeOpen();
    }
    return 0;
}
