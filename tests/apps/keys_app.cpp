// A toolkit application driven by the key, drag and game input tests. QUILLBY_SCENARIO picks what
// ApiMain does; every key, drag and click is written to standard output, a line at a time.
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <string>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow One("One", 8.0f, 5.0f, Position(1.0f, 1.0f));
SimpleWindow Two("Two", 8.0f, 5.0f, Position(12.0f, 1.0f));
// Titled as the alerts are, for the alert it opens itself.
SimpleWindow Opener("Alert", 8.0f, 5.0f, Position(12.0f, 8.0f));

int SayKeyOfOne(const std::string& key) {
    Say("One " + key);
    return 0;
}
int SayKeyOfTwo(const std::string& key) {
    Say("Two " + key);
    return 0;
}
int SayKeyOfOpener(const std::string& key) {
    Say("Opener " + key);
    return 0;
}

// The first key shows an alert; the keys typed meanwhile wait for it to end.
int AlertAtTheFirstKey(const std::string& key) {
    static bool shown = false;
    Say("One " + key);
    if (!shown) {
        shown = true;
        AlertWindow("Alert", "Keys wait", nullptr);
        Say("alert over");
    }
    return 0;
}

int SayReleaseOfOne(const std::string& key) {
    Say("release " + key);
    return 0;
}
int SayWheel(int steps) {
    Say("wheel " + std::to_string(steps));
    return 0;
}
int SayPress(const Position&) {
    Say("press " + std::to_string(One.GetMouseButton()));
    return 0;
}
// Moves are said only once the first key has come, so that the driver's own moves to reach
// the window are not.
bool SayMoves = false;
int SayMove(const Position&) {
    if (SayMoves) {
        Say("move");
    }
    return 0;
}
int AlertAtTheFirstKeyThenSayMoves(const std::string& key) {
    SayMoves = true;
    return AlertAtTheFirstKey(key);
}

int SayClick(const Position&) {
    Say("click");
    return 0;
}

// Centimetres back in whole pixels, rounded: l_to_d truncates what d_to_l made inexact.
std::string Pixels(float centimetres) {
    return std::to_string(std::lround(centimetres * PixelsPerCentimeter));
}

// A drag callback much slower than the pointer; says where it is, in pixels.
int SlowDrag(const Position& place) {
    Say("drag " + Pixels(place.GetXDistance()) + " " + Pixels(place.GetYDistance()));
    usleep(200 * 1000);
    return 0;
}

} // namespace

int ApiMain() {
    const std::string scenario = Scenario();
    if (scenario == "two") {
        One.SetKeyCallback(SayKeyOfOne);
        Two.SetKeyCallback(SayKeyOfTwo);
        One.Open();
        Two.Open();
    } else if (scenario == "alert-at-start" || scenario == "window-alert-at-start") {
        // An alert before any window had the keyboard.
        One.SetKeyCallback(SayKeyOfOne);
        One.Open();
        Opener.SetKeyCallback(SayKeyOfOpener);
        Opener.Open();
        if (scenario == "alert-at-start") {
            AlertWindow("Alert", "Keys wait", nullptr);
        } else {
            Opener.Message("Keys wait");
        }
        Say("alert over");
    } else if (scenario == "alert") {
        One.SetKeyCallback(AlertAtTheFirstKey);
        One.Open();
    } else if (scenario == "game-alert") {
        One.SetKeyCallback(AlertAtTheFirstKeyThenSayMoves);
        One.SetKeyReleaseCallback(SayReleaseOfOne);
        One.SetMouseWheelCallback(SayWheel);
        One.SetMouseMoveCallback(SayMove);
        One.SetMousePressCallback(SayPress);
        One.Open();
    } else if (scenario == "slow-drag") {
        One.SetMouseDragCallback(SlowDrag);
        One.SetMouseClickCallback(SayClick);
        One.Open();
    } else if (scenario == "no-keys") {
        Two.SetMouseClickCallback(SayClick);
        One.Open();
        Two.Open();
    } else if (scenario == "during-ApiMain") {
        // Keys typed while ApiMain runs wait for the main loop: pumps until the window moves.
        One.SetKeyCallback(SayKeyOfOne);
        One.Open();
        const float x = One.GetXPosition();
        Say("waiting");
        while (One.GetXPosition() == x && One.GetStatus() == WindowOpen) {
            usleep(10 * 1000);
        }
        Say("ApiMain done");
    }
    Say("ready");
    return 0;
}
