// A toolkit application for the watchdog tests: a callback that never returns, and one that
// waits for the user at an alert. QUILLBY_SCENARIO picks which; the program bounds its own
// life, so that a test that fails to end it leaves nothing running.
#include <string>

#include <unistd.h>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow Clock("Clock", 6.0f, 4.0f, Position(1.0f, 1.0f));

volatile bool Forever = true;

int EndlessLoop() {
    Say("looping");
    while (Forever) {
    }
    return 0;
}

} // namespace

int ApiMain() {
    alarm(30);
    const std::string chosen = Scenario();
    Clock.Open();
    if (chosen == "endless-timer") {
        Clock.SetTimerCallback(EndlessLoop);
        Clock.StartTimer(50);
    } else if (chosen == "endless-key") {
        Clock.SetKeyCallback([](const std::string&) { return EndlessLoop(); });
        Say("ready");
    } else if (chosen == "alert-in-timer") {
        Clock.After(50, [] {
            Say("alert");
            Clock.Message("Wait for me");
            Say("alert over");
        });
    }
    return 0;
}
