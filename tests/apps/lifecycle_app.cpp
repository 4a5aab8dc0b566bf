// A toolkit application driven by the lifecycle tests. QUILLBY_SCENARIO picks what ApiMain
// does; everything the tests watch for is written to standard output, a line at a time.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow One("One", 6.0f, 4.0f, Position(1.0f, 1.0f));
SimpleWindow Two("Two", 6.0f, 4.0f, Position(10.0f, 1.0f));
SimpleWindow Three("Three", 6.0f, 4.0f, Position(19.0f, 1.0f));

constexpr char QuitOneLine[] = "quit One";
constexpr char QuitTwoLine[] = "quit Two";
constexpr char QuitThreeLine[] = "quit Three";

int ExitOnClick(const Position&) {
    Say("exiting");
    std::exit(0);
}

int TerminateOnce() {
    static bool done = false;
    if (!done) {
        done = true;
        Say("terminate");
        Terminate();
    }
    return 0;
}

std::string LastGeometry;
int SayGeometryWhenItChanges() {
    const std::string geometry =
        "geometry " + std::to_string(One.GetWidth()) + " " + std::to_string(One.GetHeight());
    if (geometry != LastGeometry) {
        LastGeometry = geometry;
        Say(geometry);
    }
    return 0;
}

void OpenWithQuitCallbacks(int count) {
    SimpleWindow* windows[] = {&One, &Two, &Three};
    int (*quits[])() = {SayLine<QuitOneLine>, SayLine<QuitTwoLine>, SayLine<QuitThreeLine>};
    for (int i = 0; i < count; ++i) {
        windows[i]->Open();
        windows[i]->SetQuitCallback(quits[i]);
    }
}

// Reports the colour tables at the very end, after the window manager is gone.
struct ColourReport {
    ~ColourReport() {
        if (std::getenv("QUILLBY_REPORT_COLOURS") == nullptr) {
            return;
        }
        std::cout << "colours";
        for (unsigned long pixel : ColorTable) {
            std::cout << " " << pixel;
        }
        std::cout << " buttons";
        for (unsigned long pixel : ButtonColorTable) {
            std::cout << " " << pixel;
        }
        std::cout << std::endl;
    }
} Report;

// Built during static initialisation and destroyed last: the window manager must come after
// it and go before it, whatever the link order.
struct OrderWitness {
    OrderWitness() : DisplayOpenAtStart(display != nullptr) {}
    ~OrderWitness() {
        if (std::getenv("QUILLBY_REPORT_ORDER") != nullptr) {
            std::cout << "display at start " << (DisplayOpenAtStart ? "open" : "not open")
                      << ", at end " << (display != nullptr ? "open" : "closed") << std::endl;
        }
    }
    bool DisplayOpenAtStart;
} Witness;

// Closes window One once more at the very end, after the window manager and the display are
// gone, as a program's own global object may.
struct LateClose {
    ~LateClose() {
        if (std::getenv("QUILLBY_CLOSE_AT_END") != nullptr) {
            One.Close();
            Say("closed One at the end");
        }
    }
} Late;

// A frame of many stripes, all in one colour, the colour changing from frame to frame: more
// requests than Xlib's buffer holds, so a frame drawn straight on the window would reach the
// screen in parts.
int DrawStripedFrame() {
    static int frame = 0;
    const color colour = frame++ % 2 == 0 ? Red : Blue;
    for (int pass = 0; pass < 40; ++pass) {
        for (int stripe = 0; stripe < 14; ++stripe) {
            const float top = static_cast<float>(stripe) * 4.0f / 14.0f;
            One.RenderRectangle(Position(0.0f, top), Position(6.0f, top + 4.0f / 14.0f), colour,
                                false);
        }
    }
    return 0;
}

} // namespace

int ApiMain() {
    const std::string scenario = Scenario();
    Say("ApiMain " + scenario);
    if (std::getenv("QUILLBY_REPORT_SCALE") != nullptr) {
        Say("scale " + std::to_string(static_cast<int>(PixelsPerCentimeter)));
    }
    if (scenario == "two") {
        OpenWithQuitCallbacks(2);
    } else if (scenario == "click") {
        One.Open();
        One.SetMouseClickCallback(SayClickAt);
    } else if (scenario == "click-before-open") {
        One.SetMouseClickCallback(SayClickAt);
        One.Open();
    } else if (scenario == "offscreen") {
        SimpleWindow far("Far", 4.0f, 4.0f, Position(200.0f, 200.0f));
        const uint32_t started = GetMilliseconds();
        const int status = far.Open();
        Say("opened " + std::to_string(status) + " after " +
            std::to_string(GetMilliseconds() - started) + " ms");
        far.Close();
        OpenWithQuitCallbacks(1);
    } else if (scenario == "terminate") {
        OpenWithQuitCallbacks(3);
        One.SetTimerCallback(TerminateOnce);
        One.StartTimer(100);
    } else if (scenario == "refresh") {
        One.Open();
        One.SetRefreshCallback(SayRefresh);
    } else if (scenario == "geometry") {
        One.Open();
        One.SetTimerCallback(SayGeometryWhenItChanges);
        One.StartTimer(20);
    } else if (scenario == "exit-with-three") {
        OpenWithQuitCallbacks(3);
        Three.SetMouseClickCallback(ExitOnClick);
    } else if (scenario == "animation") {
        OpenWithQuitCallbacks(1);
        DrawStripedFrame();
        One.SetTimerCallback(DrawStripedFrame);
        One.StartTimer(5);
    } else if (scenario == "close-during-ApiMain") {
        OpenWithQuitCallbacks(1);
        Say("waiting");
        const uint32_t started = GetMilliseconds();
        while (One.GetStatus() == WindowOpen && GetMilliseconds() - started < 5000) {
        }
        Say("closed during ApiMain");
    }
    Say("ready");
    return 0;
}

int ApiEnd() {
    Say("ApiEnd");
    return 1;
}
