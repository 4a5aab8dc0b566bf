// Random calls to every public operation of windows, positions, conversions and sounds, with NaN,
// infinities, huge and negative values, null pointers and windows closed or never opened.
// Runs a bounded number of calls for a bounded time, then closes what is open: the program
// must end with status 0, without a crash, a sanitizer report or an X error.
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <quillby.h>

#include <X11/Xlib.h>

namespace {

// Keeps a list of windows that grows and shrinks while CallSomething is run on it in a loop, each
// run picking one window and one group of operations. The arguments come from the Any functions,
// which mix ordinary values with extremes, and all of them draw from the one generator Random. The
// callbacks it registers only raise Ticks, which ApiMain prints beside the number of calls.
// CallSomething needs a list that is not empty, so ApiMain puts two windows in first and the
// erasing case leaves at least one.
constexpr int MostCalls = 4000;
constexpr std::chrono::milliseconds MostTime(4000);

// The fixed seed makes a build repeat its sequence of draws, though the time limit may cut it at a
// different call. One more draw anywhere shifts all the choices after it.
std::mt19937 Random(20261222);

// Gives 0 to count - 1. The count must be above zero, as the remainder is a division by it.
int Pick(int count) {
    return static_cast<int>(Random() % static_cast<unsigned int>(count));
}

float AnyFloat() {
    const float extremes[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              FLT_MAX,
                              -FLT_MAX,
                              FLT_MIN / 4.0f,
                              1e9f,
                              -1e9f,
                              -3.0f};
    if (Pick(3) == 0) {
        // The size is computed from the array, so a value added to it is picked too.
        return extremes[Pick(static_cast<int>(sizeof extremes / sizeof extremes[0]))];
    }
    return std::uniform_real_distribution<float>(-5.0f, 30.0f)(Random);
}

int AnyInt() {
    const int extremes[] = {0, 1, -1, INT_MAX, INT_MIN, 32767, 32768, -32768, 65536};
    // The 9 must match the length of extremes by hand. The ordinary values run from -20 to 179.
    return Pick(3) == 0 ? extremes[Pick(9)] : Pick(200) - 20;
}

Position AnyPosition() {
    return Position(AnyFloat(), AnyFloat());
}

color AnyColour() {
    return static_cast<color>(Pick(8));
}

std::string AnyText() {
    // One text in four has 40000 bytes; the others have 0 to 39, so empty texts occur as well.
    std::string text(static_cast<size_t>(Pick(4) == 0 ? 40000 : Pick(40)), 'x');
    for (char& c : text) {
        // Keeps the low byte of the draw, so zero bytes and invalid UTF-8 turn up.
        c = static_cast<char>(Random());
    }
    return text;
}

// A place on the screen, or NaN (taken as 0): a window placed off the screen would make
// Open wait seconds for an exposure that never comes.
float AnyPlace() {
    return Pick(10) == 0 ? std::numeric_limits<float>::quiet_NaN()
                         : std::uniform_real_distribution<float>(0.0f, 20.0f)(Random);
}

int Ticks = 0;
int Count() {
    ++Ticks;
    return 0;
}
int CountClick(const Position&) {
    return Count();
}

void CallSomething(std::vector<std::unique_ptr<SimpleWindow>>& windows, unsigned long pixmap) {
    // The reference survives a push_back in case 23, which moves the pointers and not the windows.
    SimpleWindow& w = *windows[static_cast<size_t>(Pick(static_cast<int>(windows.size())))];
    // Draws 0 to 27: the cases take 0 to 26 and default takes 27. A new case needs a higher count
    // here, or it takes over the default's draw.
    switch (Pick(28)) {
    case 0:
        w.Open();
        break;
    case 1:
        w.Close();
        break;
    case 2:
        w.GetStatus();
        break;
    case 3:
        w.SetMouseClickCallback(Pick(2) == 0 ? nullptr : CountClick);
        break;
    case 4:
        w.SetTimerCallback(Pick(2) == 0 ? nullptr : Count);
        break;
    case 5:
        w.SetQuitCallback(Pick(2) == 0 ? nullptr : Count);
        break;
    case 6:
        w.SetRefreshCallback(Pick(2) == 0 ? nullptr : Count);
        break;
    case 7:
        w.StartTimer(AnyInt());
        break;
    case 8:
        w.StopTimer();
        break;
    case 9:
        w.GetXPosition();
        w.GetYPosition();
        w.GetWidth();
        w.GetHeight();
        w.GetPosition();
        w.GetCenter();
        break;
    case 10:
        w.RenderRectangle(AnyPosition(), AnyPosition(), AnyColour(), Pick(2) == 0);
        break;
    case 11:
        w.RenderEllipse(AnyPosition(), AnyPosition(), AnyColour(), Pick(2) == 0);
        break;
    case 12: {
        std::vector<Position> points(static_cast<size_t>(Pick(20)), LogicalOrigin);
        for (Position& point : points) {
            point = AnyPosition();
        }
        // The count is drawn apart from the vector's size, so it may be negative or far larger
        // than the 0 to 19 points.
        w.RenderPolygon(points, AnyInt(), AnyColour(), Pick(2) == 0);
        break;
    }
    case 13: {
        const Position points[] = {AnyPosition(), AnyPosition(), AnyPosition()};
        // A bare pointer carries no length, so the count stays within -1 to 3 and never exceeds
        // the three points.
        w.RenderPolygon(Pick(4) == 0 ? nullptr : points, Pick(5) - 1, AnyColour(), Pick(2) == 0);
        break;
    }
    case 14:
        w.RenderLine(AnyPosition(), AnyPosition(), AnyColour(), AnyFloat());
        break;
    case 15:
        w.Erase(AnyPosition(), AnyFloat(), AnyFloat());
        break;
    case 16:
        w.DrawBitMap(Pick(2) == 0 ? 0 : pixmap, AnyPosition(), AnyPosition());
        break;
    case 17:
        w.RenderText(AnyPosition(), AnyPosition(), Pick(3) == 0 ? nullptr : "text", AnyColour(),
                     AnyColour());
        break;
    case 18:
        w.RenderText(AnyPosition(), AnyPosition(), AnyText(), AnyColour(), AnyColour());
        break;
    case 19:
        // The temporary string lives until the call returns, which keeps its c_str() valid. Read
        // as a C string, it ends at its first zero byte.
        w.RenderText(AnyPosition(), Pick(3) == 0 ? nullptr : AnyText().c_str(), AnyColour(),
                     AnyColour());
        break;
    case 20:
        w.RenderText(AnyPosition(), AnyText(), AnyColour(), AnyColour());
        break;
    case 21:
        l_to_d(AnyFloat());
        d_to_l(AnyInt());
        l_to_d(AnyPosition());
        d_to_l(GraphicPosition(AnyInt(), AnyInt()));
        break;
    case 22: {
        const Position sum = AnyPosition() + AnyPosition();
        const Position difference = AnyPosition() - AnyPosition();
        const GraphicPosition pixels = GraphicPosition(AnyInt(), AnyInt()) +
                                       GraphicPosition(AnyInt(), AnyInt()) -
                                       GraphicPosition(AnyInt(), AnyInt());
        (void)(sum == difference);
        (void)(pixels != DeviceOrigin);
        break;
    }
    case 23:
        windows.push_back(std::make_unique<SimpleWindow>(Pick(5) == 0 ? nullptr : "Fuzzed",
                                                         AnyFloat(), AnyFloat(),
                                                         Position(AnyPlace(), AnyPlace())));
        break;
    case 24:
        // The last window is kept, or the next Pick would divide by zero. The erased window may be
        // w itself, so w must not be used after this.
        if (windows.size() > 1) {
            windows.erase(windows.begin() + Pick(static_cast<int>(windows.size())));
        }
        break;
    case 25:
        WinManager.GetWindow(&w);
        // A negative number wraps to a huge unsigned one: -1 becomes ULONG_MAX.
        WinManager.GetWindow(static_cast<unsigned long>(AnyInt()));
        WinManager.Empty();
        break;
    case 26:
        // Into the null device the test harness gives every program, never a loudspeaker.
        switch (Pick(5)) {
        case 0:
            // Ordinary draws give -500 to 3000 for the first argument and -50 to 300 for the
            // second; FLT_MAX overflows to infinity in both.
            PlayTone(AnyFloat() * 100, AnyFloat() * 10, AnyFloat());
            break;
        case 1:
            PlaySound(AnyText(), AnyFloat());
            break;
        case 2:
            StopSound(AnyInt());
            break;
        case 3:
            (void)IsSoundPlaying(AnyInt());
            break;
        default:
            StopAllSounds();
            break;
        }
        break;
    default:
        WinManager.CheckEvents();
        break;
    }
}

} // namespace

int ApiMain() {
    std::vector<std::unique_ptr<SimpleWindow>> windows;
    windows.push_back(std::make_unique<SimpleWindow>("Fuzzed", 6.0f, 4.0f, Position(1, 1)));
    // A long title, no width and a negative height, so a window of odd size is in the list from
    // the first call.
    windows.push_back(
        std::make_unique<SimpleWindow>(std::string(300, 't'), 0.0f, -2.0f, Position(2, 2)));
    const unsigned long pixmap =
        XCreatePixmap(display, RootWindow(display, ScreenNbr), 40, 40,
                      static_cast<unsigned int>(DefaultDepth(display, ScreenNbr)));
    const auto started = std::chrono::steady_clock::now();
    int calls = 0;
    // The limits are checked between calls, so a slow call can run past MostTime.
    while (calls < MostCalls && std::chrono::steady_clock::now() - started < MostTime) {
        CallSomething(windows, pixmap);
        ++calls;
    }
    std::cout << "calls " << calls << ", callbacks " << Ticks << std::endl;
    // Destroys the windows before the pixmap they may have drawn is freed; left to the end of the
    // scope, they would go after it.
    windows.clear();
    XFreePixmap(display, pixmap);
    return 0;
}
