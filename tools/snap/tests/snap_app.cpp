// A toolkit application for quillby-snap's tests. QUILLBY_SCENARIO picks how it behaves;
// what the tests watch for is written to standard output, a line at a time.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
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
// Mistakes a beginner makes: a place given in pixels puts the window off the screen, a size
// given in pixels makes it larger than the screen.
SimpleWindow OffScreen(Title(), 8.0f, 4.0f, Position(300.0f, 200.0f));
SimpleWindow PixelSized(Title(), 280.0f, 140.0f, Position(2.0f, 2.0f));

// Marks each click with a red square, so that pictures before and after one differ.
int MarkClick(const Position& where) {
    std::cout << "click " << where.GetXDistance() << " " << where.GetYDistance() << std::endl;
    Snap.RenderRectangle(where - Position(0.2f, 0.2f), where + Position(0.2f, 0.2f), Red, true);
    return 0;
}

// Says each press, drag and click with its button, and each key.
int SayPress(const Position&) {
    std::cout << "press " << Snap.GetMouseButton() << std::endl;
    return 0;
}
int SayDrag(const Position&) {
    std::cout << "drag " << Snap.GetMouseButton() << std::endl;
    return 0;
}
int SayClick(const Position&) {
    std::cout << "click " << Snap.GetMouseButton() << std::endl;
    return 0;
}
int SayKey(const std::string& key) {
    std::cout << "key " << key << std::endl;
    return 0;
}

int AlertOnClick(const Position&) {
    Snap.Message("clicked");
    std::cout << "alert done" << std::endl;
    return 0;
}

// Prints l_to_d of every number in SNAP_VALUES (separated by spaces), after the scale.
void PrintConversions() {
    const char* given = std::getenv("SNAP_VALUES");
    std::istringstream values(given == nullptr ? "" : given);
    std::cout << "scale " << PixelsPerCentimeter << "\n";
    std::string text;
    while (values >> text) {
        // As a program writes a place: a double literal made a float.
        std::cout << l_to_d(static_cast<float>(std::strtod(text.c_str(), nullptr))) << "\n";
    }
    std::cout << std::flush;
}

// One call of every drawing operation, for the drawing log.
void DrawEverything() {
    Snap.RenderRectangle(Position(0.5f, 0.5f), Position(2.0f, 1.5f), Blue, true);
    Snap.RenderEllipse(Position(0.5f, 2.0f), Position(3.5f, 3.5f), Red, false);
    Snap.RenderLine(Position(4.0f, 0.5f), Position(7.5f, 0.5f), Green, 0.1f);
    const std::vector<Position> corners = {Position(4.0f, 1.0f), Position(5.0f, 2.0f),
                                           Position(4.0f, 2.0f)};
    Snap.RenderPolygon(corners, 3, Yellow, true);
    Snap.Erase(Position(6.0f, 3.0f), 1.0f, 0.5f);
    Snap.RenderText(Position(4.0f, 2.5f), Position(8.0f, 3.5f), "say \"hi\"\t\xe9t\xc3\xa9", Black,
                    White);
    Snap.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), static_cast<color>(9), true);
    Snap.DrawPicture(Picture("no-such-picture.png"), Position(1.0f, 1.0f), Position(3.0f, 2.0f));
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

// Longer than any run the tests allow, yet bounded: should the tool fail to end it, the
// program still goes by itself.
void SleepForever() {
    std::this_thread::sleep_for(std::chrono::seconds(100));
    std::_Exit(9);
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
    if (scenario == "conversions") {
        PrintConversions();
        return 0;
    }
    if (scenario == "off-screen" || scenario == "pixel-sized") {
        (scenario == "off-screen" ? OffScreen : PixelSized).Open();
        std::cout << "ready" << std::endl;
        return 0;
    }
    Snap.Open();
    if (scenario == "clicks") {
        Snap.SetMouseClickCallback(MarkClick);
    } else if (scenario == "buttons") {
        Snap.SetMousePressCallback(SayPress);
        Snap.SetMouseDragCallback(SayDrag);
        Snap.SetMouseClickCallback(SayClick);
    } else if (scenario == "keys") {
        Snap.SetKeyCallback(SayKey);
    } else if (scenario == "drawing") {
        DrawEverything();
    } else if (scenario == "drawing-on") {
        for (int count = 0; count < 100000; ++count) {
            Snap.RenderLine(Position(0.5f, 0.5f), Position(7.5f, 3.5f), Blue, 0.0f);
        }
    } else if (scenario == "alert-on-click") {
        Snap.SetMouseClickCallback(AlertOnClick);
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
