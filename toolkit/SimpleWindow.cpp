// SimpleWindow's lifecycle, geometry, callbacks, timer and events: everything but drawing.
#include "WindowManager.h"

#include <iostream>

#include "Alert.h"
#include "Graphic.h"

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
    // Before main, the manager is not yet built: nothing pumps.
    if (display != nullptr && WinManager.IsApiMainCompleted() == 0) {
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
    PixmapLost = false;
    Reparented = false;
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
    const bool wasOpen = Status == WindowOpen;
    if (TimerActive != 0) {
        StopTimer();
    }
    // StopTimer pumps, and the pump may have closed the window on a queued close request.
    if (wasOpen && Status == WindowClosed) {
        return Status;
    }
    if (WinManager.Unregister(WindowId) == 1) {
        if (!WindowDestroyed) {
            XDestroyWindow(display, WindowId);
        }
        // The backing copy goes with the window, so opening and closing windows does not
        // grow the server.
        if (!PixmapLost) {
            XFreePixmap(display, BackingPixmap);
        }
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

void SimpleWindow::PlaceOnScreen(int& x, int& y) const {
    x = DeviceX;
    y = DeviceY;
    // A real configure notification from inside a frame gives the place in the frame, and some
    // window managers send none when another client moves the frame.
    if (!Reparented || !HasLiveWindow()) {
        return;
    }
    Window root = 0;
    Window child = 0;
    int insideX = 0;
    int insideY = 0;
    int frameX = 0;
    int frameY = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(display, WindowId, &root, &frameX, &frameY, &width, &height, &border,
                     &depth) != 0 &&
        XTranslateCoordinates(display, WindowId, root, 0, 0, &insideX, &insideY, &child) != 0) {
        x = insideX - static_cast<int>(border);
        y = insideY - static_cast<int>(border);
    }
}

float SimpleWindow::GetXPosition() const {
    PumpIfStarting();
    int x = 0;
    int y = 0;
    PlaceOnScreen(x, y);
    return d_to_l(x);
}

float SimpleWindow::GetYPosition() const {
    PumpIfStarting();
    int x = 0;
    int y = 0;
    PlaceOnScreen(x, y);
    return d_to_l(y);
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
