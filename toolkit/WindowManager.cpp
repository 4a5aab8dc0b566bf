// The window manager: display connection, colours, registry, pump, dispatcher and main loop;
// and the application's SimpleWindow with its geometry, callbacks and timer.
#include "WindowManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include <poll.h>
#include <sys/time.h>

#include "Alert.h"
#include "End.h"
#include "Graphic.h"

Display* display = nullptr;
int ScreenNbr = 0;
float PixelsPerCentimeter = 1.0f;
unsigned long ColorTable[8];
unsigned long ButtonColorTable[3];

const char* ColorName[8] = {"black", "white",   "red1",  "green1",
                            "blue1", "yellow1", "cyan1", "magenta1"};
const char* SecondChoiceColors[8] = {"black", "white",   "red2",  "green2",
                                     "blue2", "yellow2", "cyan2", "magenta2"};
const char* ButtonColorName[3] = {"gray85", "gray92", "gray41"};
const char* SecondChoiceButtonColors[3] = {"gray86", "gray93", "gray42"};

namespace {

// The manager lives in this slot so that main can construct it after every other object
// with static storage, and have it destroyed before all of them, whatever the link order.
union ManagerSlot {
    constexpr ManagerSlot() : Empty() {}
    ~ManagerSlot() {}
    char Empty;
    WindowManager Manager;
};
ManagerSlot Slot;

void DestroyWindowManager() {
    Slot.Manager.~WindowManager();
}

} // namespace

WindowManager& WinManager = Slot.Manager;

void WaitForConnection(int milliseconds) {
    // Writing the output can read events off the socket into the library's own buffers, where
    // poll cannot see them; take them into the queue, and wait only if none came.
    const int queued = XQLength(display);
    if (XEventsQueued(display, QueuedAfterFlush) > queued) {
        return;
    }
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    while (poll(&connection, 1, milliseconds) < 0 && errno == EINTR) {
    }
}

WindowManager::WindowManager()
    : ColorsObtainedFlag(1), ApiMainCompleted(0), WindowCount(0), Head(nullptr) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "ERROR opening display [" << XDisplayName(nullptr) << "]\n";
        std::exit(0);
    }
    ScreenNbr = DefaultScreen(display);
    // The screen is taken to be 29 cm wide whatever its size; at least 1 pixel a centimetre.
    PixelsPerCentimeter = floorf(static_cast<float>(DisplayWidth(display, ScreenNbr)) / 29.0f);
    if (PixelsPerCentimeter < 1.0f) {
        PixelsPerCentimeter = 1.0f;
    }
    ColorsObtainedFlag = 0;
    if (InitializeColors(ColorName, SecondChoiceColors, ColorTable, 8) == 1 &&
        InitializeColors(ButtonColorName, SecondChoiceButtonColors, ButtonColorTable, 3) == 1) {
        ColorsObtainedFlag = 1;
    }
}

WindowManager::~WindowManager() {
    if (WindowCount != 0) {
        std::cout << "Attempted to terminated the program with a nonempty "
                  << "window manager\n";
        while (Head != nullptr) {
            DispatchListEntry* entry = Head;
            entry->Window->Close();
            if (Head == entry) {
                Head = entry->Next;
                delete entry;
            }
        }
    }
    if (ColorsObtainedFlag == 1) {
        XCloseDisplay(display);
        display = nullptr;
    }
}

int WindowManager::InitializeColors(const char** names, const char** secondNames,
                                    unsigned long* pixels, int count) {
    const Colormap colormap = DefaultColormap(display, ScreenNbr);
    for (int i = 0; i < count; ++i) {
        XColor screenColor;
        XColor exactColor;
        if (XAllocNamedColor(display, colormap, names[i], &screenColor, &exactColor) == 0 &&
            XAllocNamedColor(display, colormap, secondNames[i], &screenColor, &exactColor) == 0) {
            std::cerr << "In function: WindowManager\n"
                      << "\tFailed to find a color match for colors: " << names[i] << " and "
                      << secondNames[i]
                      << ".\n\tClose down any applications that might be using\n\t"
                      << "these colors and try again.\n";
            return 0;
        }
        pixels[i] = screenColor.pixel;
    }
    return 1;
}

int WindowManager::Register(SimpleWindow* window) {
    if (window == nullptr) {
        std::cout << "Error: Trying to register a nonexistent window.\n";
        return 0;
    }
    DispatchListEntry* entry = new (std::nothrow) DispatchListEntry(window, Head);
    if (entry == nullptr) {
        std::cout << "Error: Unable to allocate memory while trying to "
                  << "register a window.\n";
        Terminate();
        return 0;
    }
    Head = entry;
    ++WindowCount;
    return 1;
}

int WindowManager::Unregister(const unsigned long& id) {
    if (id == 0) {
        std::cout << "Window requested to remove doesn't exist\n";
        return 0;
    }
    DispatchListEntry* previous = nullptr;
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        if (entry->Window->WindowId == id) {
            if (previous == nullptr) {
                Head = entry->Next;
            } else {
                previous->Next = entry->Next;
            }
            delete entry;
            --WindowCount;
            return 1;
        }
        previous = entry;
    }
    return 0;
}

SimpleWindow* WindowManager::GetWindow(const unsigned long& id) const {
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        if (entry->Window->WindowId == id) {
            return entry->Window;
        }
    }
    return nullptr;
}

SimpleWindow* WindowManager::GetWindow(const XEvent& event) const {
    return GetWindow(event.xany.window);
}

unsigned long WindowManager::GetWindow(const SimpleWindow* window) const {
    return window == nullptr ? 0 : window->WindowId;
}

bool WindowManager::IsRegistered(const SimpleWindow* window) const {
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        if (entry->Window == window) {
            return true;
        }
    }
    return false;
}

void WindowManager::DescribeContents() const {
    std::cout << "The windows manager contains the following elements:\n";
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        std::cout << "\t" << entry->Window->WindowId << std::endl;
    }
}

void WindowManager::CheckEvents() {
    static int Entered = 0;
    XFlush(display);
    if (Entered == 1) {
        return;
    }
    Entered = 1;
    // One look at the connection first: when nothing has come, each search below would look
    // again, and the pump runs after every drawing call while ApiMain runs.
    if (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        while (XCheckMaskEvent(display, StructureNotifyMask, &event) ||
               XCheckTypedEvent(display, ClientMessage, &event)) {
            SimpleWindow* window = GetWindow(event);
            if (window != nullptr && FilterEvent(&event, window) == 1) {
                DispatchMessage(event, window);
            }
        }
    }
    CheckTimers();
    Entered = 0;
}

void WindowManager::CheckTimers() {
    // A timer callback may close windows, this one or others, and so free registry entries:
    // walk a copy of the registry and skip the windows that have left it meanwhile.
    std::vector<SimpleWindow*> windows;
    windows.reserve(static_cast<size_t>(WindowCount));
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        windows.push_back(entry->Window);
    }
    for (SimpleWindow* window : windows) {
        if (IsRegistered(window) && window->TimerActive != 0) {
            window->CheckTimer();
        }
    }
}

long WindowManager::MillisecondsToNextTimer() const {
    long earliest = -1;
    const uint32_t now = GetMilliseconds();
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        const SimpleWindow* window = entry->Window;
        if (window->TimerActive == 0) {
            continue;
        }
        const uint32_t elapsed = now - window->LastTimerTick;
        const uint32_t interval = static_cast<uint32_t>(window->TimerInterval);
        const long remaining = elapsed >= interval ? 0 : static_cast<long>(interval - elapsed);
        if (earliest < 0 || remaining < earliest) {
            earliest = remaining;
        }
    }
    return earliest;
}

void WindowManager::WaitForEventOrTimer() const {
    const long untilTimer = MillisecondsToNextTimer();
    if (untilTimer == 0 || XQLength(display) > 0) {
        return;
    }
    WaitForConnection(
        untilTimer < 0 ? -1 : static_cast<int>(untilTimer > INT_MAX ? INT_MAX : untilTimer));
}

int WindowManager::DispatchMessage(XEvent& event, SimpleWindow* window) {
    switch (event.type) {
    case ButtonPress:
        return 1;
    case ButtonRelease: {
        const Position pointer(d_to_l(event.xbutton.x), d_to_l(event.xbutton.y));
        window->MouseClickEvent(pointer);
        return 1;
    }
    case Expose:
        window->RefreshEvent();
        return 1;
    case DestroyNotify:
        // A real notification means another client destroyed the window: it is gone.
        if (!event.xdestroywindow.send_event && event.xdestroywindow.window == window->WindowId) {
            window->WindowDestroyed = true;
        }
        return CloseAWindow(window);
    case ConfigureNotify:
        window->ConfigureEvent(event);
        return 1;
    case ClientMessage:
        if (IsWMCloseWindow(&event.xclient) == 1) {
            return CloseAWindow(window);
        }
        return 2;
    default:
        return 2;
    }
}

int WindowManager::CloseAWindow(SimpleWindow* window) {
    window->QuitEvent();
    if (window->GetStatus() == WindowOpen && window->Close() == WindowFailure) {
        std::cout << "A window wasn't closed properly\n";
        return 2;
    }
    return CheckTermination();
}

int WindowManager::CheckTermination() {
    if (Empty() == 1) {
        ApiEnd();
        return 0;
    }
    return 1;
}

void WindowManager::Terminate() {
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        XEvent event = {};
        event.xdestroywindow.type = DestroyNotify;
        event.xdestroywindow.send_event = XTrue;
        event.xdestroywindow.display = display;
        event.xdestroywindow.event = entry->Window->WindowId;
        XSendEvent(display, entry->Window->WindowId, XFalse, StructureNotifyMask, &event);
    }
}

void Terminate() {
    WinManager.Terminate();
}

int FilterEvent(XEvent* event, const SimpleWindow* window) {
    if (XFilterEvent(event, XNone)) {
        return 0;
    }
    switch (event->type) {
    case ConfigureNotify: {
        const XConfigureEvent& configure = event->xconfigure;
        const bool unchanged = l_to_d(window->GetWidth()) == configure.width &&
                               l_to_d(window->GetHeight()) == configure.height &&
                               l_to_d(window->GetXPosition()) == configure.x &&
                               l_to_d(window->GetYPosition()) == configure.y;
        return unchanged ? 0 : 1;
    }
    case MappingNotify:
        XRefreshKeyboardMapping(&event->xmapping);
        return 0;
    case Expose:
        return event->xexpose.count != 0 ? 0 : 1;
    default:
        return 1;
    }
}

void SendExposeEvent(const unsigned long& window) {
    XEvent event = {};
    event.xexpose.type = Expose;
    event.xexpose.send_event = XTrue;
    event.xexpose.display = display;
    event.xexpose.window = window;
    event.xexpose.count = 0;
    XSendEvent(display, window, XFalse, ExposureMask, &event);
}

uint32_t GetMilliseconds() {
    static uint32_t LastGoodTime = 0;
    struct timeval now;
    if (gettimeofday(&now, nullptr) == -1) {
        std::cout << "A clock error occured\n";
        Terminate();
        return LastGoodTime;
    }
    LastGoodTime =
        static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
    return LastGoodTime;
}

int main() {
    new (&Slot.Manager) WindowManager();
    // Registered after every other static object was built, so it runs before their
    // destructors: the manager closes what is left while the windows still exist.
    std::atexit(DestroyWindowManager);

    int lastResult = 1;
    if (WinManager.ColorsObtained() == 0) {
        return 0;
    }
    ApiMain();
    WinManager.ApiMainIsCompleted();
    while (lastResult != 0 && WinManager.Empty() == 0) {
        if (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            SimpleWindow* window = WinManager.GetWindow(event);
            if (window != nullptr && FilterEvent(&event, window) == 1) {
                lastResult = WinManager.DispatchMessage(event, window);
            }
        } else {
            WinManager.WaitForEventOrTimer();
        }
        WinManager.CheckTimers();
    }
    return 0;
}

// SimpleWindow

SimpleWindow::SimpleWindow(const char* title, float width, float height, const Position& position)
    : SimpleWindow(std::string(title == nullptr ? "" : title), width, height, position) {}

SimpleWindow::SimpleWindow(const std::string& title, float width, float height,
                           const Position& position)
    : WindowId(0), BackingPixmap(0), Title(title), Status(WindowClosed), RefreshCallback(nullptr),
      QuitCallback(nullptr), TimerCallback(nullptr), MouseClickCallback(nullptr), TimerActive(0),
      TimerInterval(0), LastTimerTick(0), DeviceX(0), DeviceY(0), DeviceWidth(0), DeviceHeight(0),
      LogicalX(position.GetXDistance()), LogicalY(position.GetYDistance()), LogicalWidth(width),
      LogicalHeight(height), WindowDestroyed(false), WantsButtonEvents(false) {}

SimpleWindow::SimpleWindow(const SimpleWindow&)
    : SimpleWindow(std::string(), 0.0f, 0.0f, LogicalOrigin) {
    AlertWindow("SimpleWindow Copy Constructor", "SimpleWindow objects may not be copied!",
                Terminate);
}

SimpleWindow SimpleWindow::operator=(const SimpleWindow&) {
    AlertWindow("Assignment of SimpleWindow objects not allowed!", "SimpleWindow Assignment",
                Terminate);
    return *this;
}

void SimpleWindow::Message(const std::string& text) {
    PumpIfStarting();
    AlertWindow(Title, text, nullptr);
}

SimpleWindow::~SimpleWindow() {
    if (Status == WindowOpen) {
        Close();
    }
}

void SimpleWindow::PumpIfStarting() const {
    if (WinManager.IsApiMainCompleted() == 0) {
        WinManager.CheckEvents();
    }
}

int SimpleWindow::Open() {
    DeviceX = l_to_d(LogicalX);
    DeviceY = l_to_d(LogicalY);
    DeviceHeight = l_to_d(LogicalHeight);
    DeviceWidth = l_to_d(LogicalWidth);
    if (Status != WindowClosed) {
        return Status;
    }
    if (CreateWindow(WindowId, Title, DeviceX, DeviceY, DeviceWidth, DeviceHeight, 0) == 0) {
        Status = WindowFailure;
        return Status;
    }
    WindowDestroyed = false;
    if (WinManager.Register(this) == 0) {
        std::cout << "Unable to register a window.\n";
        XDestroyWindow(display, WindowId);
        Status = WindowFailure;
        return Status;
    }
    const Window root = RootWindow(display, ScreenNbr);
    const unsigned int screenWidth = static_cast<unsigned int>(DisplayWidth(display, ScreenNbr));
    const unsigned int screenHeight = static_cast<unsigned int>(DisplayHeight(display, ScreenNbr));
    BackingPixmap = XCreatePixmap(display, root, screenWidth, screenHeight,
                                  static_cast<unsigned int>(DefaultDepth(display, ScreenNbr)));
    GC context = GetGraphicsContext(BackingPixmap, ColorTable[White], ColorTable[White]);
    XFillRectangle(display, BackingPixmap, context, 0, 0, screenWidth, screenHeight);
    XFreeGC(display, context);
    SetWMCloseWindow(WindowId);
    Status = WindowOpen;
    if (WantsButtonEvents) {
        SelectButtonEvents();
    }
    return Status;
}

int SimpleWindow::Close() {
    if (TimerActive != 0) {
        StopTimer();
    }
    if (WinManager.Unregister(WindowId) == 1) {
        if (!WindowDestroyed) {
            XDestroyWindow(display, WindowId);
        }
        // The backing copy goes with the window, so opening and closing windows does not
        // grow the server.
        XFreePixmap(display, BackingPixmap);
        BackingPixmap = 0;
        Status = WindowClosed;
        return Status;
    }
    Status = WindowFailure;
    return Status;
}

int SimpleWindow::GetStatus() const {
    PumpIfStarting();
    return Status;
}

void SimpleWindow::SelectButtonEvents() const {
    XSelectInput(display, WindowId,
                 ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask);
}

void SimpleWindow::SetMouseClickCallback(int (*const& callback)(const Position&)) {
    MouseClickCallback = callback;
    WantsButtonEvents = true;
    if (HasLiveWindow()) {
        SelectButtonEvents();
    }
    PumpIfStarting();
}

void SimpleWindow::SetTimerCallback(int (*const& callback)()) {
    PumpIfStarting();
    TimerCallback = callback;
}

void SimpleWindow::SetQuitCallback(int (*const& callback)()) {
    PumpIfStarting();
    QuitCallback = callback;
}

void SimpleWindow::SetRefreshCallback(int (*const& callback)()) {
    PumpIfStarting();
    RefreshCallback = callback;
}

int SimpleWindow::StartTimer(int milliseconds) {
    TimerInterval = milliseconds;
    TimerActive = 1;
    LastTimerTick = GetMilliseconds();
    PumpIfStarting();
    return 1;
}

void SimpleWindow::StopTimer() {
    PumpIfStarting();
    TimerActive = 0;
}

float SimpleWindow::GetXPosition() const {
    PumpIfStarting();
    return d_to_l(DeviceX);
}

float SimpleWindow::GetYPosition() const {
    PumpIfStarting();
    return d_to_l(DeviceY);
}

float SimpleWindow::GetWidth() const {
    PumpIfStarting();
    return d_to_l(DeviceWidth);
}

float SimpleWindow::GetHeight() const {
    PumpIfStarting();
    return d_to_l(DeviceHeight);
}

Position SimpleWindow::GetPosition() const {
    PumpIfStarting();
    const float y = GetYPosition();
    const float x = GetXPosition();
    return Position(x, y);
}

Position SimpleWindow::GetCenter() const {
    PumpIfStarting();
    return Position(d_to_l(DeviceWidth) * 0.5f, d_to_l(DeviceHeight) * 0.5f);
}

int SimpleWindow::QuitEvent() {
    return QuitCallback != nullptr ? QuitCallback() : 0;
}

int SimpleWindow::TimerEvent() {
    return TimerCallback != nullptr ? TimerCallback() : 0;
}

int SimpleWindow::MouseClickEvent(const Position& position) {
    return MouseClickCallback != nullptr ? MouseClickCallback(position) : 0;
}

void SimpleWindow::ConfigureEvent(const XEvent& event) {
    const XConfigureEvent& configure = event.xconfigure;
    DeviceX = configure.x;
    DeviceY = configure.y;
    LogicalX = d_to_l(configure.x);
    LogicalY = d_to_l(configure.y);
    DeviceWidth = configure.width;
    DeviceHeight = configure.height;
    LogicalWidth = d_to_l(configure.width);
    LogicalHeight = d_to_l(configure.height);
}

void SimpleWindow::CheckTimer() {
    const uint32_t now = GetMilliseconds();
    if (now - LastTimerTick < static_cast<uint32_t>(TimerInterval)) {
        return;
    }
    TimerEvent();
    LastTimerTick = GetMilliseconds();
}

int SimpleWindow::RefreshEvent() {
    if (RefreshCallback != nullptr) {
        return RefreshCallback();
    }
    if (!HasLiveWindow()) {
        return 0;
    }
    GC context = GetGraphicsContext(WindowId, ColorTable[White], ColorTable[White]);
    XCopyArea(display, BackingPixmap, WindowId, context, 0, 0,
              static_cast<unsigned int>(DeviceWidth), static_cast<unsigned int>(DeviceHeight), 0,
              0);
    XFreeGC(display, context);
    return 0;
}

namespace {

// The pixel box between two corners, converted coordinate by coordinate. Reversed corners
// give the same box as ordered ones.
XRectangle BoxBetween(const Position& first, const Position& second) {
    const int x1 = WireCoordinate(l_to_d(first.GetXDistance()));
    const int y1 = WireCoordinate(l_to_d(first.GetYDistance()));
    const int x2 = WireCoordinate(l_to_d(second.GetXDistance()));
    const int y2 = WireCoordinate(l_to_d(second.GetYDistance()));
    XRectangle box;
    box.x = static_cast<short>(std::min(x1, x2));
    box.y = static_cast<short>(std::min(y1, y2));
    box.width = WireSize(std::abs(x2 - x1));
    box.height = WireSize(std::abs(y2 - y1));
    return box;
}

// No byte of a longer text could land on a coordinate X can carry, and the width Xlib sums
// for it stays far from overflowing an int.
constexpr int LongestDrawnText = 32767;

Position CentreOf(const Position& upperLeft, const Position& lowerRight) {
    return Position((upperLeft.GetXDistance() + lowerRight.GetXDistance()) / 2,
                    (upperLeft.GetYDistance() + lowerRight.GetYDistance()) / 2);
}

} // namespace

template <typename Draw>
void SimpleWindow::OnWindowAndCopy(unsigned long foreground, unsigned long background,
                                   Draw draw) const {
    GC context = GetGraphicsContext(WindowId, foreground, background);
    draw(WindowId, context);
    XFreeGC(display, context);
    context = GetGraphicsContext(BackingPixmap, foreground, background);
    draw(BackingPixmap, context);
    XFreeGC(display, context);
}

void SimpleWindow::RenderRectangle(const Position& upperLeft, const Position& lowerRight,
                                   const color& fill, bool border) {
    if (HasLiveWindow()) {
        const XRectangle box = BoxBetween(upperLeft, lowerRight);
        OnWindowAndCopy(ColorTable[fill], ColorTable[White], [&](Drawable drawable, GC context) {
            XFillRectangle(display, drawable, context, box.x, box.y, box.width, box.height);
            if (border) {
                XSetForeground(display, context, ColorTable[Black]);
            }
            XDrawRectangle(display, drawable, context, box.x, box.y, box.width, box.height);
        });
    }
    PumpIfStarting();
}

void SimpleWindow::RenderEllipse(const Position& upperLeft, const Position& lowerRight,
                                 const color& fill, bool border) {
    if (HasLiveWindow()) {
        const XRectangle box = BoxBetween(upperLeft, lowerRight);
        OnWindowAndCopy(ColorTable[fill], ColorTable[White], [&](Drawable drawable, GC context) {
            XFillArc(display, drawable, context, box.x, box.y, box.width, box.height, 0,
                     FullCircle);
            if (border) {
                XSetForeground(display, context, ColorTable[Black]);
            }
            XDrawArc(display, drawable, context, box.x, box.y, box.width, box.height, 0,
                     FullCircle);
        });
    }
    PumpIfStarting();
}

void SimpleWindow::DrawPolygon(std::vector<XPoint>& points, const color& fill, bool border) {
    XPoint* list = points.data();
    const int count = static_cast<int>(points.size());
    OnWindowAndCopy(ColorTable[fill], ColorTable[White], [&](Drawable drawable, GC context) {
        XFillPolygon(display, drawable, context, list, count, Complex, CoordModeOrigin);
        if (border) {
            XSetForeground(display, context, ColorTable[Black]);
        }
        XDrawLines(display, drawable, context, list, count, CoordModeOrigin);
    });
}

void SimpleWindow::RenderPolygon(const Position* points, int count, const color& fill,
                                 bool border) {
    if (HasLiveWindow() && points != nullptr && count >= 1) {
        std::vector<XPoint> closed(static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i) {
            closed[static_cast<size_t>(i)].x = WireCoordinate(l_to_d(points[i].GetXDistance()));
            closed[static_cast<size_t>(i)].y = WireCoordinate(l_to_d(points[i].GetYDistance()));
        }
        closed[static_cast<size_t>(count)] = closed[0];
        DrawPolygon(closed, fill, border);
    }
    PumpIfStarting();
}

void SimpleWindow::RenderPolygon(const std::vector<Position>& points, int count, const color& fill,
                                 bool border) {
    const int available = static_cast<int>(std::min<size_t>(points.size(), INT_MAX));
    RenderPolygon(points.data(), std::min(count, available), fill, border);
}

void SimpleWindow::RenderLine(const Position& start, const Position& end, const color& colour,
                              float thickness) {
    if (HasLiveWindow()) {
        const int x1 = WireCoordinate(l_to_d(start.GetXDistance()));
        const int y1 = WireCoordinate(l_to_d(start.GetYDistance()));
        const int x2 = WireCoordinate(l_to_d(end.GetXDistance()));
        const int y2 = WireCoordinate(l_to_d(end.GetYDistance()));
        const unsigned int width =
            static_cast<unsigned int>(std::clamp(l_to_d(thickness), 0, 32767));
        // Both pixels are the line's colour, so the double dashes make one unbroken line.
        OnWindowAndCopy(ColorTable[colour], ColorTable[colour], [&](Drawable drawable, GC context) {
            XSetLineAttributes(display, context, width, LineDoubleDash, CapRound, JoinRound);
            XDrawLine(display, drawable, context, x1, y1, x2, y2);
        });
    }
    PumpIfStarting();
}

void SimpleWindow::Erase(const Position& upperLeft, float width, float height) {
    RenderRectangle(upperLeft, upperLeft + Position(width, height), White, false);
    PumpIfStarting();
}

void SimpleWindow::DrawBitMap(const unsigned long& pixmap, const Position& upperLeft,
                              const Position& size) {
    if (HasLiveWindow() && pixmap != 0) {
        const int x = WireCoordinate(l_to_d(upperLeft.GetXDistance()));
        const int y = WireCoordinate(l_to_d(upperLeft.GetYDistance()));
        const unsigned int width = WireSize(l_to_d(size.GetXDistance()));
        const unsigned int height = WireSize(l_to_d(size.GetYDistance()));
        OnWindowAndCopy(
            BlackPixel(display, ScreenNbr), ColorTable[White], [&](Drawable drawable, GC context) {
                XCopyArea(display, pixmap, drawable, context, 0, 0, width, height, x, y);
            });
    }
    PumpIfStarting();
}

void SimpleWindow::DrawText(const Position& centre, const char* text, size_t length,
                            const color& foreground, const color& background) {
    if (!HasLiveWindow()) {
        PumpIfStarting();
        return;
    }
    XFontStruct* font = nullptr;
    if (LoadFont(&font, WindowFont) == 0) {
        Terminate();
        return;
    }
    const int count = std::min(TextLength(length), LongestDrawnText);
    const int width = XTextWidth(font, text, count);
    const int height = font->ascent + font->descent;
    const int x = WireCoordinate(static_cast<long long>(l_to_d(centre.GetXDistance())) - width / 2);
    const int baseline =
        WireCoordinate(static_cast<long long>(l_to_d(centre.GetYDistance())) + height / 2);
    OnWindowAndCopy(ColorTable[foreground], ColorTable[background],
                    [&](Drawable drawable, GC context) {
                        XSetFont(display, context, font->fid);
                        XDrawImageString(display, drawable, context, x, baseline, text, count);
                    });
    XFreeFont(display, font);
    PumpIfStarting();
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const char* text, const color& foreground, const color& background) {
    RenderText(CentreOf(upperLeft, lowerRight), text, foreground, background);
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const std::string& text, const color& foreground,
                              const color& background) {
    RenderText(CentreOf(upperLeft, lowerRight), text, foreground, background);
}

void SimpleWindow::RenderText(Position centre, const char* text, const color& foreground,
                              const color& background) {
    const char* characters = text == nullptr ? "" : text;
    DrawText(centre, characters, std::strlen(characters), foreground, background);
}

void SimpleWindow::RenderText(Position centre, const std::string& text, const color& foreground,
                              const color& background) {
    DrawText(centre, text.data(), text.size(), foreground, background);
}
