// A toolkit application driven by the robustness tests: other clients destroy its windows,
// send it forged events, kill its window manager or its server. QUILLBY_SCENARIO picks what it
// does; what the tests watch for is written to standard output, a line at a time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

// Xlib's headers before the toolkit's: the program keeps every Xlib name.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <malloc.h>
#include <png.h>
#include <unistd.h>
#include <poll.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes the program holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow One("One", 6.0f, 4.0f, Position(1.0f, 1.0f));
SimpleWindow Two("Two", 6.0f, 4.0f, Position(10.0f, 1.0f));

// A sprite with a transparent hole, loaded from a PNG file the program writes first, so that
// every drawing includes a picture composited on the window and its copy.
Picture LoadSprite() {
    png_byte rgba[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; ++i) {
        const bool hole = i % 16 > 4 && i % 16 < 11 && i / 16 > 4 && i / 16 < 11;
        const png_byte pixel[4] = {200, 50, 50, static_cast<png_byte>(hole ? 0 : 160)};
        std::copy(pixel, pixel + 4, rgba + i * 4);
    }
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = 16;
    png.height = 16;
    png.format = PNG_FORMAT_RGBA;
    const std::string path = "/tmp/quillby-robust-sprite-" + std::to_string(getpid()) + ".png";
    png_image_write_to_file(&png, path.c_str(), 0, rgba, 0, nullptr);
    Picture loaded(path);
    std::remove(path.c_str());
    return loaded;
}
Picture Sprite = LoadSprite();

constexpr char QuitOneLine[] = "quit One";
constexpr char QuitTwoLine[] = "quit Two";
void DrawEverything(SimpleWindow& window) {
    static int frame = 0;
    const float shift = static_cast<float>(++frame % 20) * 0.1f;
    window.RenderRectangle(Position(0.5f + shift, 0.5f), Position(2.0f + shift, 2.0f), Red, true);
    window.RenderEllipse(Position(2.0f, 1.0f), Position(4.0f, 3.0f), Blue, false);
    window.RenderLine(Position(0.0f, 0.0f), Position(5.0f, 3.0f), Green, 0.1f);
    const Position triangle[] = {Position(1.0f, 3.0f), Position(2.0f, 3.5f), Position(1.5f, 2.5f)};
    window.RenderPolygon(triangle, 3, Magenta, true);
    window.RenderText(Position(3.0f, 2.0f), "drawing", Black, White);
    window.Erase(Position(4.0f, 3.0f), 0.5f, 0.5f);
    window.DrawPicture(Sprite, Position(0.2f + shift, 2.5f));
    window.DrawPicture(Sprite, Position(3.0f, 0.2f), Position(4.5f + shift, 1.2f));
}

int DrawOne() {
    DrawEverything(One);
    return 0;
}

int DoNothing() {
    return 0;
}

// Opens One with its quit callback, a click callback and a drawing timer of 1 ms.
void OpenDrawingOne() {
    One.Open();
    One.SetQuitCallback(SayLine<QuitOneLine>);
    One.SetMouseClickCallback(SayClickAt);
    One.SetTimerCallback(DrawOne);
    One.StartTimer(1);
}

int TicksLeft = 1000;
int OpenAndCloseTwo() {
    Two.Open();
    Two.Close();
    if (--TicksLeft == 0) {
        Say("queue " + std::to_string(XQLength(display)));
        One.Close();
    }
    return 0;
}

// Reports One's place on the screen, in pixels, each time it changes.
int SayPositionWhenItChanges() {
    static std::string last;
    const Position place = One.GetPosition();
    const std::string line =
        "position " + std::to_string(std::lround(place.GetXDistance() * PixelsPerCentimeter)) +
        " " + std::to_string(std::lround(place.GetYDistance() * PixelsPerCentimeter));
    if (line != last) {
        last = line;
        Say(line);
    }
    return 0;
}

Bool NotesCloseRequest(Display*, XEvent* event, XPointer seen) {
    if (event->type == ClientMessage) {
        *reinterpret_cast<bool*>(seen) = true;
    }
    return False;
}

// Waits, a few seconds at most, until a close request is in the toolkit's queue.
void WaitForQueuedCloseRequest() {
    bool seen = false;
    for (int tries = 0; tries < 500 && !seen; ++tries) {
        XSync(display, False);
        XEvent unused;
        XCheckIfEvent(display, &unused, NotesCloseRequest, reinterpret_cast<XPointer>(&seen));
        if (!seen) {
            struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 10);
        }
    }
}

// 1,000 unless QUILLBY_CYCLES says otherwise (the soak runs more).
int CyclesWanted() {
    const char* wanted = std::getenv("QUILLBY_CYCLES");
    return wanted == nullptr ? 1000 : std::atoi(wanted);
}

// Bytes the program has allocated and not freed.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// This client's resources on the server, as the X-Resource extension counts them, and the
// process's memory: allocated and resident.
std::string Resources() {
    XSync(display, False);
    const XID base = WinManager.GetWindow(&One);
    int count = 0;
    XResType* types = nullptr;
    std::string line;
    if (XResQueryClientResources(display, base, &count, &types) != 0) {
        for (const char* name : {"WINDOW", "PIXMAP", "GC", "FONT"}) {
            const Atom atom = XInternAtom(display, name, False);
            unsigned int found = 0;
            for (int i = 0; i < count; ++i) {
                found += types[i].resource_type == atom ? types[i].count : 0;
            }
            line += std::string(name) + "=" + std::to_string(found) + " ";
        }
        XFree(types);
    }
    unsigned long bytes = 0;
    XResQueryClientPixmapBytes(display, base, &bytes);
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return line + "PIXMAP_BYTES=" + std::to_string(bytes) +
           " HEAP_BYTES=" + std::to_string(HeapInUse()) + " RSS_KB=" + std::to_string(resident * 4);
}

// An operation that pumps, made from a global object's constructor, before main.
struct BeforeMain {
    BeforeMain() {
        if (Scenario() == "before-main") {
            EarlyStatus = Early.GetStatus();
            Early.SetTimerCallback(DoNothing);
            Early.StopTimer();
        }
    }
    SimpleWindow Early{"Early", 3.0f, 3.0f, Position(1.0f, 1.0f)};
    int EarlyStatus = -1;
} Witness;

} // namespace

int ApiMain() {
    const std::string scenario = Scenario();
    if (scenario == "draw-timer") {
        OpenDrawingOne();
        Say("ready");
    } else if (scenario == "draw-in-ApiMain") {
        One.Open();
        One.SetQuitCallback(SayLine<QuitOneLine>);
        Say("ready");
        const auto started = std::chrono::steady_clock::now();
        while (One.GetStatus() == WindowOpen &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
            DrawEverything(One);
        }
        Say("ApiMain done");
    } else if (scenario == "alert") {
        One.Open();
        One.SetQuitCallback(SayLine<QuitOneLine>);
        One.SetMouseClickCallback(SayClickAt);
        Say("ready");
        AlertWindow alert("Alert", "Destroy me", SayCallback);
        Say("alert done");
    } else if (scenario == "click") {
        One.Open();
        One.SetQuitCallback(SayLine<QuitOneLine>);
        One.SetMouseClickCallback(SayClickAt);
        Two.Open();
        Two.SetQuitCallback(SayLine<QuitTwoLine>);
        Two.SetMouseClickCallback(SayClickAt);
        Say("ready");
    } else if (scenario == "churn") {
        One.Open();
        One.SetTimerCallback(OpenAndCloseTwo);
        One.StartTimer(0);
    } else if (scenario == "close-queued") {
        One.Open();
        One.SetTimerCallback(DoNothing);
        One.StartTimer(1000);
        Say("ready");
        WaitForQueuedCloseRequest();
        Say("close " + std::to_string(One.Close()));
        Say("open " + std::to_string(One.Open()));
    } else if (scenario == "position") {
        One.Open();
        One.SetTimerCallback(SayPositionWhenItChanges);
        One.StartTimer(20);
        Say("ready");
    } else if (scenario == "refresh-from-the-start") {
        One.SetRefreshCallback(SayRefresh);
        One.Open();
        Say("ready");
    } else if (scenario == "before-main") {
        Say("early status " + std::to_string(Witness.EarlyStatus));
        One.Open();
        Say("ready");
    } else if (scenario == "foreign-error") {
        One.Open();
        Say("ready");
        // The root window is no pixmap: an error that is the program's own.
        XFreePixmap(display, RootWindow(display, ScreenNbr));
        XSync(display, False);
        Say("not ended");
    } else if (scenario == "cycles") {
        One.Open();
        for (int i = 0; i < 10; ++i) {
            Two.Open();
            DrawEverything(Two);
            Two.Close();
        }
        Say("before " + Resources());
        for (int i = 0; i < CyclesWanted(); ++i) {
            Two.Open();
            DrawEverything(Two);
            Two.Close();
        }
        Say("after " + Resources());
        One.Close();
    } else if (scenario == "alerts") {
        One.Open();
        Two.Message("warm-up");
        Say("before " + Resources());
        for (int i = 0; i < 200; ++i) {
            Two.Message("alert " + std::to_string(i));
        }
        Say("after " + Resources());
        One.Close();
    }
    return 0;
}

int ApiEnd() {
    Say("ApiEnd");
    return 1;
}
