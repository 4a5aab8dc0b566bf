// A toolkit application for the fault tests: callbacks that delete their own window, crash,
// throw, starve the output with a 0 ms timer, and the mistakes that get a hint.
// QUILLBY_SCENARIO picks what ApiMain does; what the tests watch for goes to standard output.
#include <csignal>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow One("One", 6.0f, 4.0f, Position(1.0f, 1.0f));
SimpleWindow* Doomed = nullptr;

std::string Chosen;
int Ticks = 0;

long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

int DeleteDoomed() {
    delete Doomed;
    Doomed = nullptr;
    Say("deleted");
    return 0;
}
int DeleteDoomedAt(const Position&) {
    return DeleteDoomed();
}
int DeleteDoomedOnKey(const std::string&) {
    return DeleteDoomed();
}

// The window another callback deletes; One stays open to show that the program goes on.
void OpenDoomed(const std::string& kind) {
    One.SetMouseClickCallback(SayClickAt);
    One.Open();
    Doomed = new SimpleWindow("Doomed", 6.0f, 4.0f, Position(10.0f, 1.0f));
    if (kind == "timer") {
        Doomed->SetTimerCallback(DeleteDoomed);
        Doomed->StartTimer(20);
    } else if (kind == "quit") {
        Doomed->SetQuitCallback(DeleteDoomed);
    } else if (kind == "click") {
        Doomed->SetMouseClickCallback(DeleteDoomedAt);
    } else if (kind == "key") {
        Doomed->SetKeyCallback(DeleteDoomedOnKey);
    } else if (kind == "drag") {
        Doomed->SetMouseDragCallback(DeleteDoomedAt);
    } else if (kind == "refresh") {
        Doomed->SetRefreshCallback(DeleteDoomed);
    }
    Doomed->Open();
}

// Faults that the sanitizers must not catch first: the crash itself is what is tested.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

volatile int Zero = 0;
__attribute__((no_sanitize("undefined"))) int DivideByZero() {
    return 7 / Zero;
}

volatile int Depth = 1;
__attribute__((no_sanitize("undefined"))) int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) {
        return 0;
    }
    return Recurse(depth + Depth) + frame[0];
}

int ThrowOutOfRange() {
    const std::vector<int> three(3);
    return three.at(5);
}

int ThrowAt(const Position&) {
    return ThrowOutOfRange();
}

int Crash() {
    if (Chosen == "segv") {
        WriteThroughNull();
    } else if (Chosen == "fpe") {
        return DivideByZero();
    } else if (Chosen == "overflow") {
        return Recurse(1);
    } else if (Chosen == "throw-in-timer") {
        return ThrowOutOfRange();
    }
    return 0;
}

int ThrowOnce() {
    static bool thrown = false;
    if (!thrown) {
        thrown = true;
        throw std::runtime_error("from the timer");
    }
    return 0;
}

int CountTick() {
    ++Ticks;
    return 0;
}

// A 0 ms timer: the third tick draws and ends the program.
int DrawAndTerminate() {
    if (++Ticks == 3) {
        One.RenderRectangle(Position(0.5f, 0.5f), Position(3.0f, 3.0f), Red, false);
        Terminate();
    }
    return 0;
}

// A 0 ms timer: the third tick, the second after ApiMain, draws, and the program goes on.
int DrawOnce() {
    if (++Ticks == 3) {
        One.RenderRectangle(Position(0.5f, 0.5f), Position(3.0f, 3.0f), Red, false);
        Say("drawn");
    }
    return 0;
}

int PrintAndTerminate() {
    // Once: the timer could tick again before Terminate's close requests come back.
    One.StopTimer();
    std::cout << "printed from a callback" << std::endl;
    Terminate();
    return 0;
}

void OpenAndTerminate() {
    One.Open();
    Terminate();
}

} // namespace

int ApiMain() {
    Chosen = Scenario();
    const std::string& scenario = Chosen;
    const std::string deleting = "delete-in-";
    if (scenario.compare(0, deleting.size(), deleting) == 0) {
        OpenDoomed(scenario.substr(deleting.size()));
        Say("ready");
    } else if (scenario == "segv" || scenario == "fpe" || scenario == "overflow" ||
               scenario == "throw-in-timer") {
        // No core files from the crashes the tests make on purpose.
        const rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        SimpleWindow* crashing = new SimpleWindow("Crashing", 6.0f, 4.0f, Position(1.0f, 1.0f));
        crashing->SetTimerCallback(Crash);
        crashing->Open();
        crashing->StartTimer(1);
    } else if (scenario == "throw-in-click") {
        const rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        static SimpleWindow clicked("Clicked", 6.0f, 4.0f, Position(1.0f, 1.0f));
        clicked.SetMouseClickCallback(ThrowAt);
        clicked.Open();
        Say("ready");
    } else if (scenario == "throw-in-ApiMain") {
        const rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        One.Open();
        ThrowOutOfRange();
    } else if (scenario == "caught-in-ApiMain") {
        // The pump goes on after ApiMain catches what a timer callback threw.
        One.Open();
        try {
            One.SetTimerCallback(ThrowOnce);
            One.StartTimer(1);
            const long deadline = NowMs() + 3000;
            while (NowMs() < deadline) {
                One.GetStatus();
            }
        } catch (const std::runtime_error&) {
            Say("caught");
        }
        One.SetTimerCallback(CountTick);
        One.StartTimer(1);
        const long deadline = NowMs() + 3000;
        while (Ticks < 3 && NowMs() < deadline) {
            One.GetStatus();
        }
        Say(Ticks >= 3 ? "ticking" : "not ticking");
        Terminate();
    } else if (scenario == "zero-timer-terminate") {
        One.Open();
        One.SetTimerCallback(DrawAndTerminate);
        One.StartTimer(0);
    } else if (scenario == "zero-timer-draws") {
        One.Open();
        One.SetTimerCallback(DrawOnce);
        One.StartTimer(0);
    } else if (scenario == "streams") {
        // A hint on standard error, a line on standard output, from ApiMain and a callback.
        One.Open();
        One.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), color(9), false);
        std::cout << "printed from ApiMain" << std::endl;
        One.SetTimerCallback(PrintAndTerminate);
        One.StartTimer(1);
    } else if (scenario == "stdin") {
        One.Open();
        std::string line;
        Say(std::getline(std::cin, line) ? "read: " + line : "no input");
        Terminate();
    } else if (scenario == "long-title") {
        static SimpleWindow titled(std::string(300000, 'T'), 6.0f, 4.0f, Position(1.0f, 1.0f));
        titled.Open();
        Say("window " + std::to_string(WinManager.GetWindow(&titled)));
    } else if (scenario == "long-cyrillic-title" || scenario == "long-mixed-title") {
        // 300,000 bytes of UTF-8; mixed, the compound text changes script at every character.
        std::string title;
        while (title.size() < 300000) {
            title += scenario == "long-cyrillic-title" ? "Ж" : "aЖ";
        }
        static SimpleWindow titled(title, 6.0f, 4.0f, Position(1.0f, 1.0f));
        titled.Open();
        Say("window " + std::to_string(WinManager.GetWindow(&titled)));
    } else if (scenario == "huge-polygon") {
        One.Open();
        std::vector<Position> corners;
        for (int i = 0; i < 100000; ++i) {
            corners.push_back(Position(1.0f + static_cast<float>(i % 2), 1.0f + (i % 3)));
        }
        One.RenderPolygon(corners, static_cast<int>(corners.size()), Blue, false);
        Terminate();
    } else if (scenario == "long-message" || scenario == "short-message") {
        One.Open();
        One.Message(scenario == "long-message" ? std::string(1000000, 'W') : "Short");
        Say("alert done");
    } else if (scenario == "long-chinese-message") {
        One.Open();
        // Each character is 15 pixels, wider than the 9 of the U+FFFD that a character cut in
        // two would leave; after the "a", the 954 pixels left on a 1024-pixel screen hold 63
        // of them and such a U+FFFD, but not 64.
        std::string message = "a";
        while (message.size() < 1000000) {
            message += "你";
        }
        One.Message(message);
        Say("alert done");
    } else if (scenario == "window-in-ApiMain") {
        SimpleWindow local("Local", 6.0f, 4.0f, Position(1.0f, 1.0f));
        local.Open();
    } else if (scenario == "null-text") {
        One.Open();
        One.RenderText(Position(2.0f, 2.0f), static_cast<const char*>(nullptr), Black, White);
        Terminate();
    } else if (scenario == "off-screen") {
        static SimpleWindow away("Away", 6.0f, 4.0f, Position(40.0f, 3.0f));
        away.Open();
        Terminate();
    } else if (scenario == "pixels") {
        static SimpleWindow huge("Huge", 800.0f, 600.0f, Position(1.0f, 1.0f));
        huge.Open();
        Terminate();
    } else if (scenario == "taller-than-the-screen") {
        static SimpleWindow tall("Tall", 10.0f, 30.0f, Position(1.0f, 0.0f));
        tall.Open();
        tall.RenderRectangle(Position(1.0f, 25.0f), Position(3.0f, 27.0f), Red, false);
        Terminate();
    } else if (scenario == "closed-during-ApiMain") {
        One.Open();
        Say("ready");
        // A loop that never looks at the window, as a beginner's drawing loop may be.
        const long deadline = NowMs() + 2500;
        while (NowMs() < deadline) {
            One.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Red, false);
        }
    } else {
        OpenAndTerminate();
    }
    return 0;
}
