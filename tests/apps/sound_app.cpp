// A toolkit application for the sound tests. QUILLBY_SCENARIO picks what it plays from the
// folder QUILLBY_SOUNDS; it says on standard output what each call returned, and ends by
// itself once its sounds are over.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow Player("Sound", 6.0f, 4.0f, Position(1.0f, 1.0f));

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

std::string File(const std::string& name) {
    return Setting("QUILLBY_SOUNDS") + "/" + name;
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// At most ten seconds, so that a sound that never ends fails the test instead of holding it.
void WaitWhilePlaying(int sound) {
    for (int waited = 0; IsSoundPlaying(sound) && waited < 10000; waited += 10) {
        Pause(10);
    }
}

bool SoundLibrariesLoaded() {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
    return text.find("libasound") != std::string::npos ||
           text.find("libsndfile") != std::string::npos;
}

void SayNumber(const std::string& what, int number) {
    Say(what + " " + std::to_string(number));
}

// QUILLBY_SOUND_FILES: the names to play one after another, separated by commas.
void PlayEach() {
    std::istringstream names(Setting("QUILLBY_SOUND_FILES"));
    std::string name;
    while (std::getline(names, name, ',')) {
        SayNumber(name, PlaySound(File(name)));
    }
}

} // namespace

int ApiMain() {
    const std::string scenario = Scenario();
    Player.Open();
    if (scenario == "tone") {
        const int tone = PlayTone(440, 1000);
        SayNumber("tone", tone);
        WaitWhilePlaying(tone);
    } else if (scenario == "file") {
        const int sound = PlaySound(File(Setting("QUILLBY_SOUND_FILE")),
                                    std::stof(Setting("QUILLBY_SOUND_VOLUME")));
        SayNumber("sound", sound);
        WaitWhilePlaying(sound);
    } else if (scenario == "mixed") {
        const int low = PlaySound(File("low.wav"));
        const int high = PlaySound(File("high.wav"));
        SayNumber("low", low);
        SayNumber("high", high);
        WaitWhilePlaying(low);
        WaitWhilePlaying(high);
    } else if (scenario == "stopped") {
        const int tone = PlayTone(1000, 3000);
        Pause(400);
        SayNumber("playing", IsSoundPlaying(tone));
        StopSound(tone);
        SayNumber("stopped", IsSoundPlaying(tone));
    } else if (scenario == "mistakes") {
        // A frequency of 0, the length and frequency swapped round, a volume in per cent.
        SayNumber("no hertz", PlayTone(0, 200));
        SayNumber("swapped", PlayTone(200, -440));
        const int loud = PlayTone(440, 100, 50);
        SayNumber("per cent", loud);
        WaitWhilePlaying(loud);
    } else if (scenario == "each") {
        PlayEach();
        const int tone = PlayTone(440, 200);
        SayNumber("tone", tone);
        WaitWhilePlaying(tone);
    }
    // The device plays out what it holds before the program ends.
    Pause(300);
    SayNumber("libraries", SoundLibrariesLoaded());
    Terminate();
    return 0;
}
