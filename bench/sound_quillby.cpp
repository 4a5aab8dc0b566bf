// Sound benchmark, toolkit side: plays the beep once (which reads and keeps it), then times
// PlaySound of it from a timer callback, after ApiMain has returned, as a game starts its
// sounds on a click. Prints the "starts/s" line.
#include <cstdio>
#include <string>

#include <quillby.h>

#include "Beep.h"

SimpleWindow Canvas("Sound benchmark", 6.0f, 4.0f, Position(1.0f, 1.0f));

namespace {

std::string Beep;

int FromCallback() {
    Canvas.StopTimer();
    MeasureStarts([] { PlaySound(Beep); }, [] { StopAllSounds(); });
    std::remove(Beep.c_str());
    Canvas.Close();
    return 0;
}

} // namespace

int ApiMain() {
    Beep = WriteBeep();
    if (PlaySound(Beep) == 0) {
        return 1;
    }
    StopAllSounds();
    Canvas.Open();
    Canvas.SetTimerCallback(FromCallback);
    Canvas.StartTimer(0);
    return 0;
}
