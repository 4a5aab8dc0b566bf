// The program of quillby-snap's sound tests: a window titled "Snap" that, as QUILLBY_SCENARIO
// says, plays a tone and the file ding.wav from the current folder when clicked, or plays a
// long tone and then hangs, or plays nothing. Kept apart from snap_app, so that the sandbox
// tests' copies of that one stay small.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <quillby.h>

SimpleWindow Snap("Snap", 8.0f, 4.0f, Position(1.0f, 1.0f));

namespace {

int SoundOnClick(const Position&) {
    std::cout << "tone " << PlayTone(440, 300) << ", ding " << PlaySound("ding.wav") << std::endl;
    return 0;
}

// The run's time-out kills it while the tone plays.
int SoundOnClickThenHang(const Position&) {
    PlayTone(440, 5000);
    std::this_thread::sleep_for(std::chrono::seconds(100));
    std::_Exit(9);
}

} // namespace

int ApiMain() {
    const char* chosen = std::getenv("QUILLBY_SCENARIO");
    const std::string scenario = chosen == nullptr ? "" : chosen;
    Snap.Open();
    if (scenario == "sound-on-click") {
        Snap.SetMouseClickCallback(SoundOnClick);
    } else if (scenario == "sound-then-hang") {
        Snap.SetMouseClickCallback(SoundOnClickThenHang);
    }
    std::cout << "ready" << std::endl;
    return 0;
}
