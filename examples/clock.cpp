// Clock: the time of day, brought up to date by a timer every second.
#include <quillby.h>

#include <cstdio>
#include <ctime>

SimpleWindow win("Clock", 8.0, 3.0, Position(2.0, 2.0));

int ShowTime() {
    std::time_t now = std::time(nullptr);
    std::tm* local = std::localtime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local->tm_hour, local->tm_min,
                  local->tm_sec);
    win.RenderText(Position(0.5, 0.5), Position(7.5, 2.5), text, Blue, Yellow);
    return 0;
}

int ApiMain() {
    win.Open();
    win.RenderRectangle(Position(0.5, 0.5), Position(7.5, 2.5), Yellow, false);
    ShowTime();
    win.SetTimerCallback(ShowTime);
    win.StartTimer(1000);
    return 0;
}
