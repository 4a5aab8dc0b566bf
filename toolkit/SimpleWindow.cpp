// SimpleWindow's lifecycle, geometry, callbacks, timer and events: everything but drawing.
#include "Private.h"

#include "WindowManager.h"

#include <climits>
#include <iostream>

#include "Alert.h"
#include "Crash.h"
#include "Dispatch.h"
#include "Hints.h"
#include "KeyNames.h"
#include "Placement.h"
#include "Resize.h"
#include "SimpleWindowDrawing.h"
#include "Timers.h"

SimpleWindow::SimpleWindow(const char* title, float width, float height, const Position& position)
    : SimpleWindow(std::string(title == nullptr ? "" : title), width, height, position) {}

SimpleWindow::SimpleWindow(const std::string& title, float width, float height,
                           const Position& position)
    : WindowId(0), BackingPixmap(0), CopyWidth(0), CopyHeight(0), Title(title),
      Status(WindowClosed), RefreshCallback(nullptr), QuitCallback(nullptr), TimerCallback(nullptr),
      MouseClickCallback(nullptr), KeyCallback(nullptr), MouseDragCallback(nullptr), TimerActive(0),
      TimerInterval(0), LastTimerTick(0), DeviceX(0), DeviceY(0), DeviceWidth(0), DeviceHeight(0),
      LogicalX(position.GetXDistance()), LogicalY(position.GetYDistance()), LogicalWidth(width),
      LogicalHeight(height), WindowDestroyed(false), WantsButtonEvents(false) {
    HintIfNotFinite("SimpleWindow",
                    {width, height, position.GetXDistance(), position.GetYDistance()});
    HintIfNegative("SimpleWindow", width, height);
}

SimpleWindow::SimpleWindow(const SimpleWindow&)
    : SimpleWindow(std::string(), 0.0f, 0.0f, LogicalOrigin) {
    AlertWindow("SimpleWindow Copy Constructor", "SimpleWindow objects may not be copied!", GiveUp);
}

SimpleWindow SimpleWindow::operator=(const SimpleWindow&) {
    AlertWindow("Assignment of SimpleWindow objects not allowed!", "SimpleWindow Assignment",
                GiveUp);
    return *this;
}

void SimpleWindow::Message(const std::string& text) {
    PumpIfStarting();
    const AlertOpenedBy opener(this);
    AlertWindow(Title, text, nullptr);
}

SimpleWindow::~SimpleWindow() {
    if (Status == WindowOpen) {
        if (DeclaredInAFunction(this)) {
            HintWindowDeclaredInAFunction(Title);
        }
        Close();
    }
    StopWindowTimers(this);
    ForgetResizing(this);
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
    HintIfOffScreen(Title, LogicalX, LogicalY, LogicalWidth, LogicalHeight,
                    d_to_l(DisplayWidth(display, ScreenNbr)),
                    d_to_l(DisplayHeight(display, ScreenNbr)));
    // Another client sees what was drawn before the new window appears, as it was drawn.
    WinManager.ShowDrawing();
    DrawsOnWindow = false;
    if (CreateWindow(WindowId, Title, DeviceX, DeviceY, DeviceWidth, DeviceHeight,
                     IsSizeFixed(this) ? 1 : 0) == 0) {
        Status = WindowFailure;
        return Status;
    }
    WindowDestroyed = false;
    PixmapLost = false;
    HeldKeys.clear();
    Reparented = false;
    if (WinManager.Register(this) == 0) {
        std::cout << "Unable to register a window.\n";
        XDestroyWindow(display, WindowId);
        Status = WindowFailure;
        return Status;
    }
    CoverWindowInCopy();
    SetWMCloseWindow(WindowId);
    Status = WindowOpen;
    WasOpened = true;
    NoteWindowOpened();
    StartWaitingTimers(this);
    NoteOpenedSize(this, DeviceWidth, DeviceHeight);
    if (LimitsSize(this)) {
        SendSizeLimits();
    }
    if (WantsButtonEvents) {
        SelectButtonEvents();
    } else if (InputMask() != 0) {
        SelectInput();
    }
    return Status;
}

int SimpleWindow::Close() {
    const bool wasOpen = Status == WindowOpen;
    StopWindowTimers(this);
    if (TimerActive != 0) {
        StopTimer();
    }
    // StopTimer pumps, and the pump may have closed the window on a queued close request.
    if (wasOpen && Status == WindowClosed) {
        return Status;
    }
    WinManager.ShowDrawing();
    DamageLeft = DamageTop = DamageRight = DamageBottom = 0;
    HeldKeys.clear();
    if (WinManager.Unregister(WindowId) == 1) {
        if (ForgetPictureTarget != nullptr) {
            ForgetPictureTarget(WindowId, !WindowDestroyed);
            ForgetPictureTarget(BackingPixmap, true);
        }
        if (!WindowDestroyed) {
            XDestroyWindow(display, WindowId);
        }
        // The backing copy goes with the window, so opening and closing windows does not
        // grow the server.
        if (!PixmapLost) {
            XFreePixmap(display, BackingPixmap);
        }
        BackingPixmap = 0;
        CopyWidth = 0;
        CopyHeight = 0;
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
    if (WatchesKeys()) {
        AskForDetectableAutoRepeat();
    }
    XSelectInput(display, WindowId,
                 ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask |
                     InputMask());
}

long SimpleWindow::InputMask() const {
    long mask = 0;
    if (KeyCallback != nullptr) {
        mask |= KeyPressMask;
    }
    if (WatchesKeys()) {
        // Losing the keyboard lets every key go: its release goes elsewhere. Where the
        // keyboard follows the pointer, leaving the window loses it.
        mask |= KeyPressMask | KeyReleaseMask | FocusChangeMask | LeaveWindowMask;
    }
    if (MouseDragCallback != nullptr) {
        // Selecting the press makes it grab the pointer, so a drag begun in the window goes
        // on being reported to it until the button is let go.
        mask |= ButtonPressMask | ButtonMotionMask;
    }
    if (MouseMoveCallback != nullptr) {
        mask |= PointerMotionMask;
    }
    if (MouseWheelCallback != nullptr || MousePressCallback != nullptr) {
        mask |= ButtonPressMask;
    }
    return mask;
}

void SimpleWindow::SelectInput() const {
    if (WantsButtonEvents) {
        SelectButtonEvents();
    } else {
        if (WatchesKeys()) {
            AskForDetectableAutoRepeat();
        }
        XSelectInput(display, WindowId, ExposureMask | StructureNotifyMask | InputMask());
    }
}

void SimpleWindow::SetKeyCallback(int (*callback)(const std::string&)) {
    const long before = InputMask();
    KeyCallback = callback;
    SelectInputIfChanged(before);
}

void SimpleWindow::SetMouseDragCallback(int (*callback)(const Position&)) {
    const long before = InputMask();
    MouseDragCallback = callback;
    SelectInputIfChanged(before);
}

void SimpleWindow::SetKeyReleaseCallback(int (*callback)(const std::string&)) {
    const long before = InputMask();
    KeyReleaseCallback = callback;
    SelectInputIfChanged(before);
}

void SimpleWindow::SetMouseMoveCallback(int (*callback)(const Position&)) {
    const long before = InputMask();
    MouseMoveCallback = callback;
    SelectInputIfChanged(before);
}

void SimpleWindow::SetMouseWheelCallback(int (*callback)(int)) {
    const long before = InputMask();
    MouseWheelCallback = callback;
    SelectInputIfChanged(before);
}

void SimpleWindow::SetMousePressCallback(int (*callback)(const Position&)) {
    const long before = InputMask();
    MousePressCallback = callback;
    SelectInputIfChanged(before);
}

void SimpleWindow::SelectInputIfChanged(long before) {
    // Only a change of the selection is a request: clearing what was never set makes none.
    if (InputMask() != before && HasLiveWindow()) {
        SelectInput();
    }
    if (!WatchesKeys()) {
        HeldKeys.clear();
    }
    PumpIfStarting();
}

bool SimpleWindow::IsKeyDown(const std::string& key) const {
    PumpIfStarting();
    HintIfNoKeyIsNamed(key);
    if (!WatchesKeys()) {
        KeysAsked = true;
        if (HasLiveWindow()) {
            SelectInput();
        }
    }
    for (const HeldKey& held : HeldKeys) {
        for (const std::string& name : held.Names) {
            if (!name.empty() && name == key) {
                return true;
            }
        }
    }
    return false;
}

int SimpleWindow::GetMouseButton() const {
    return ButtonInDispatch(this);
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

int SimpleWindow::KeyEvent(const std::string& key) {
    return KeyCallback != nullptr ? KeyCallback(key) : 0;
}

int SimpleWindow::MouseDragEvent(const Position& position) {
    return MouseDragCallback != nullptr ? MouseDragCallback(position) : 0;
}

int SimpleWindow::KeyReleaseEvent(const std::string& key) {
    return KeyReleaseCallback != nullptr ? KeyReleaseCallback(key) : 0;
}

int SimpleWindow::MouseMoveEvent(const Position& position) {
    return MouseMoveCallback != nullptr ? MouseMoveCallback(position) : 0;
}

int SimpleWindow::MouseWheelEvent(int steps) {
    return MouseWheelCallback != nullptr ? MouseWheelCallback(steps) : 0;
}

int SimpleWindow::MousePressEvent(const Position& position) {
    return MousePressCallback != nullptr ? MousePressCallback(position) : 0;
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
    if (BackingPixmap != 0) {
        CoverWindowInCopy();
    }
}

void SimpleWindow::CoverWindowInCopy() {
    // One pixel more than the window, for an outline drawn along its right and bottom edges.
    // The copy never grows past the screen, so a size at the end of int's range saturates.
    CoverInCopy(DeviceWidth < INT_MAX ? DeviceWidth + 1 : INT_MAX,
                DeviceHeight < INT_MAX ? DeviceHeight + 1 : INT_MAX);
}

void SimpleWindow::CoverInCopy(int right, int bottom) {
    const int width = CopyExtent(CopyWidth, right, DisplayWidth(display, ScreenNbr));
    const int height = CopyExtent(CopyHeight, bottom, DisplayHeight(display, ScreenNbr));
    if (width == CopyWidth && height == CopyHeight) {
        return;
    }
    const Pixmap grown =
        XCreatePixmap(display, RootWindow(display, ScreenNbr), static_cast<unsigned int>(width),
                      static_cast<unsigned int>(height),
                      static_cast<unsigned int>(DefaultDepth(display, ScreenNbr)));
    GC context = WindowContext();
    XSetForeground(display, context, ColorTable[White]);
    XSetBackground(display, context, ColorTable[White]);
    if (BackingPixmap != 0) {
        XCopyArea(display, BackingPixmap, grown, context, 0, 0,
                  static_cast<unsigned int>(CopyWidth), static_cast<unsigned int>(CopyHeight), 0,
                  0);
        if (ForgetPictureTarget != nullptr) {
            ForgetPictureTarget(BackingPixmap, true);
        }
        XFreePixmap(display, BackingPixmap);
    }
    // The rest: the strip right of the old pixels, then the one below them.
    if (width > CopyWidth) {
        XFillRectangle(display, grown, context, CopyWidth, 0,
                       static_cast<unsigned int>(width - CopyWidth),
                       static_cast<unsigned int>(height));
    }
    if (height > CopyHeight && CopyWidth > 0) {
        XFillRectangle(display, grown, context, 0, CopyHeight, static_cast<unsigned int>(CopyWidth),
                       static_cast<unsigned int>(height - CopyHeight));
    }
    BackingPixmap = grown;
    CopyWidth = width;
    CopyHeight = height;
}

void SimpleWindow::CheckTimer() {
    const uint32_t now = GetMilliseconds();
    if (now - LastTimerTick < static_cast<uint32_t>(TimerInterval)) {
        return;
    }
    {
        const RunningCallback running("the timer callback", Title);
        TimerEvent();
    }
    // The callback may have closed this window, or deleted it.
    if (WinManager.IsRegistered(this)) {
        LastTimerTick = GetMilliseconds();
    }
}

int SimpleWindow::RefreshEvent() {
    if (RefreshCallback != nullptr) {
        return RefreshCallback();
    }
    if (!HasLiveWindow()) {
        return 0;
    }
    XCopyArea(display, BackingPixmap, WindowId, WindowContext(), 0, 0,
              static_cast<unsigned int>(DeviceWidth), static_cast<unsigned int>(DeviceHeight), 0,
              0);
    // The whole window now shows its copy.
    if (DamageRight <= DeviceWidth && DamageBottom <= DeviceHeight) {
        DamageLeft = DamageTop = DamageRight = DamageBottom = 0;
    }
    return 0;
}
