// SimpleWindow's lifecycle, geometry, callbacks, timer and events: everything but drawing.
#include "Private.h"

#include "WindowManagerState.h"

#include <climits>
#include <iostream>

#include "Alert.h"
#include "Backend.h"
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

WindowState::State(SimpleWindow& owner, const std::string& title, float width, float height,
                   const Position& position)
    : Owner(&owner), Title(title), LogicalX(position.GetXDistance()),
      LogicalY(position.GetYDistance()), LogicalWidth(width), LogicalHeight(height) {}

SimpleWindow::SimpleWindow(const std::string& title, float width, float height,
                           const Position& position)
    : Data(new State(*this, title, width, height, position)) {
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
    Data->PumpIfStarting();
    const AlertOpenedBy opener(this);
    AlertWindow(Data->Title, text, nullptr);
}

SimpleWindow::~SimpleWindow() {
    if (Data->Status == WindowOpen) {
        if (DeclaredInAFunction(this)) {
            HintWindowDeclaredInAFunction(Data->Title);
        }
        Close();
    }
    StopWindowTimers(this);
    ForgetResizing(this);
}

void WindowState::PumpIfStarting() const {
    // Before main, the manager is not yet built: nothing pumps.
    if (display != nullptr && WinManager.IsApiMainCompleted() == 0) {
        WinManager.CheckEvents();
    }
}

int SimpleWindow::Open() {
    Data->DeviceX = l_to_d(Data->LogicalX);
    Data->DeviceY = l_to_d(Data->LogicalY);
    Data->DeviceHeight = l_to_d(Data->LogicalHeight);
    Data->DeviceWidth = l_to_d(Data->LogicalWidth);
    if (Data->Status != WindowClosed) {
        return Data->Status;
    }
    HintIfOffScreen(Data->Title, Data->LogicalX, Data->LogicalY, Data->LogicalWidth,
                    Data->LogicalHeight, d_to_l(DisplayWidth(display, ScreenNbr)),
                    d_to_l(DisplayHeight(display, ScreenNbr)));
    // Another client sees what was drawn before the new window appears, as it was drawn.
    WinManager.ShowDrawing();
    Data->DrawsOnWindow = false;
    if (CreateWindow(Data->WindowId, Data->Title, Data->DeviceX, Data->DeviceY, Data->DeviceWidth,
                     Data->DeviceHeight, IsSizeFixed(this) ? 1 : 0) == 0) {
        Data->Status = WindowFailure;
        return Data->Status;
    }
    Data->WindowDestroyed = false;
    Data->PixmapLost = false;
    Data->HeldKeys.clear();
    Data->Reparented = false;
    if (WinManager.Register(this) == 0) {
        std::cout << "Unable to register a window.\n";
        XDestroyWindow(display, Data->WindowId);
        Data->Status = WindowFailure;
        return Data->Status;
    }
    Data->CoverWindowInCopy();
    SetWMCloseWindow(Data->WindowId);
    Data->Status = WindowOpen;
    Data->WasOpened = true;
    NoteWindowOpened();
    StartWaitingTimers(this);
    NoteOpenedSize(this, Data->DeviceWidth, Data->DeviceHeight);
    if (LimitsSize(this)) {
        Data->SendSizeLimits();
    }
    if (Data->WantsButtonEvents) {
        Data->SelectButtonEvents();
    } else if (Data->InputMask() != 0) {
        Data->SelectInput();
    }
    return Data->Status;
}

int SimpleWindow::Close() {
    const bool wasOpen = Data->Status == WindowOpen;
    StopWindowTimers(this);
    if (Data->TimerActive != 0) {
        StopTimer();
    }
    // StopTimer pumps, and the pump may have closed the window on a queued close request.
    if (wasOpen && Data->Status == WindowClosed) {
        return Data->Status;
    }
    WinManager.ShowDrawing();
    Data->DamageLeft = Data->DamageTop = Data->DamageRight = Data->DamageBottom = 0;
    Data->HeldKeys.clear();
    if (WinManager.Unregister(Data->WindowId) == 1) {
        if (Backend.ForgetPictureTarget != nullptr) {
            Backend.ForgetPictureTarget(Data->WindowId, !Data->WindowDestroyed);
            Backend.ForgetPictureTarget(Data->BackingPixmap, true);
        }
        if (!Data->WindowDestroyed) {
            XDestroyWindow(display, Data->WindowId);
        }
        // The backing copy goes with the window, so opening and closing windows does not
        // grow the server.
        if (!Data->PixmapLost) {
            XFreePixmap(display, Data->BackingPixmap);
        }
        Data->BackingPixmap = 0;
        Data->CopyWidth = 0;
        Data->CopyHeight = 0;
        Data->Status = WindowClosed;
        return Data->Status;
    }
    Data->Status = WindowFailure;
    return Data->Status;
}

int SimpleWindow::GetStatus() const {
    Data->PumpIfStarting();
    return Data->Status;
}

void WindowState::SelectButtonEvents() const {
    if (WatchesKeys()) {
        AskForDetectableAutoRepeat();
    }
    XSelectInput(display, WindowId,
                 ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask |
                     InputMask());
}

long WindowState::InputMask() const {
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

void WindowState::SelectInput() const {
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
    const long before = Data->InputMask();
    Data->KeyCallback = callback;
    Data->SelectInputIfChanged(before);
}

void SimpleWindow::SetMouseDragCallback(int (*callback)(const Position&)) {
    const long before = Data->InputMask();
    Data->MouseDragCallback = callback;
    Data->SelectInputIfChanged(before);
}

void SimpleWindow::SetKeyReleaseCallback(int (*callback)(const std::string&)) {
    const long before = Data->InputMask();
    Data->KeyReleaseCallback = callback;
    Data->SelectInputIfChanged(before);
}

void SimpleWindow::SetMouseMoveCallback(int (*callback)(const Position&)) {
    const long before = Data->InputMask();
    Data->MouseMoveCallback = callback;
    Data->SelectInputIfChanged(before);
}

void SimpleWindow::SetMouseWheelCallback(int (*callback)(int)) {
    const long before = Data->InputMask();
    Data->MouseWheelCallback = callback;
    Data->SelectInputIfChanged(before);
}

void SimpleWindow::SetMousePressCallback(int (*callback)(const Position&)) {
    const long before = Data->InputMask();
    Data->MousePressCallback = callback;
    Data->SelectInputIfChanged(before);
}

void WindowState::SelectInputIfChanged(long before) {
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
    Data->PumpIfStarting();
    HintIfNoKeyIsNamed(key);
    if (!Data->WatchesKeys()) {
        Data->KeysAsked = true;
        if (Data->HasLiveWindow()) {
            Data->SelectInput();
        }
    }
    for (const WindowState::HeldKey& held : Data->HeldKeys) {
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
    Data->MouseClickCallback = callback;
    Data->WantsButtonEvents = true;
    if (Data->HasLiveWindow()) {
        Data->SelectButtonEvents();
    }
    Data->PumpIfStarting();
}

void SimpleWindow::SetTimerCallback(int (*const& callback)()) {
    Data->PumpIfStarting();
    Data->TimerCallback = callback;
}

void SimpleWindow::SetQuitCallback(int (*const& callback)()) {
    Data->PumpIfStarting();
    Data->QuitCallback = callback;
}

void SimpleWindow::SetRefreshCallback(int (*const& callback)()) {
    Data->PumpIfStarting();
    Data->RefreshCallback = callback;
}

int SimpleWindow::StartTimer(int milliseconds) {
    Data->TimerInterval = milliseconds;
    Data->TimerActive = 1;
    Data->LastTimerTick = GetMilliseconds();
    Data->PumpIfStarting();
    return 1;
}

void SimpleWindow::StopTimer() {
    Data->PumpIfStarting();
    Data->TimerActive = 0;
}

void WindowState::PlaceOnScreen(int& x, int& y) const {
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
    Data->PumpIfStarting();
    int x = 0;
    int y = 0;
    Data->PlaceOnScreen(x, y);
    return d_to_l(x);
}

float SimpleWindow::GetYPosition() const {
    Data->PumpIfStarting();
    int x = 0;
    int y = 0;
    Data->PlaceOnScreen(x, y);
    return d_to_l(y);
}

float SimpleWindow::GetWidth() const {
    Data->PumpIfStarting();
    return d_to_l(Data->DeviceWidth);
}

float SimpleWindow::GetHeight() const {
    Data->PumpIfStarting();
    return d_to_l(Data->DeviceHeight);
}

Position SimpleWindow::GetPosition() const {
    Data->PumpIfStarting();
    const float y = GetYPosition();
    const float x = GetXPosition();
    return Position(x, y);
}

Position SimpleWindow::GetCenter() const {
    Data->PumpIfStarting();
    return Position(d_to_l(Data->DeviceWidth) * 0.5f, d_to_l(Data->DeviceHeight) * 0.5f);
}

int SimpleWindow::QuitEvent() {
    return Data->QuitCallback != nullptr ? Data->QuitCallback() : 0;
}

int SimpleWindow::TimerEvent() {
    return Data->TimerCallback != nullptr ? Data->TimerCallback() : 0;
}

int SimpleWindow::MouseClickEvent(const Position& position) {
    return Data->MouseClickCallback != nullptr ? Data->MouseClickCallback(position) : 0;
}

int SimpleWindow::KeyEvent(const std::string& key) {
    return Data->KeyCallback != nullptr ? Data->KeyCallback(key) : 0;
}

int SimpleWindow::MouseDragEvent(const Position& position) {
    return Data->MouseDragCallback != nullptr ? Data->MouseDragCallback(position) : 0;
}

int SimpleWindow::KeyReleaseEvent(const std::string& key) {
    return Data->KeyReleaseCallback != nullptr ? Data->KeyReleaseCallback(key) : 0;
}

int SimpleWindow::MouseMoveEvent(const Position& position) {
    return Data->MouseMoveCallback != nullptr ? Data->MouseMoveCallback(position) : 0;
}

int SimpleWindow::MouseWheelEvent(int steps) {
    return Data->MouseWheelCallback != nullptr ? Data->MouseWheelCallback(steps) : 0;
}

int SimpleWindow::MousePressEvent(const Position& position) {
    return Data->MousePressCallback != nullptr ? Data->MousePressCallback(position) : 0;
}

void SimpleWindow::ConfigureEvent(const XEvent& event) {
    const XConfigureEvent& configure = event.xconfigure;
    Data->DeviceX = configure.x;
    Data->DeviceY = configure.y;
    Data->LogicalX = d_to_l(configure.x);
    Data->LogicalY = d_to_l(configure.y);
    Data->DeviceWidth = configure.width;
    Data->DeviceHeight = configure.height;
    Data->LogicalWidth = d_to_l(configure.width);
    Data->LogicalHeight = d_to_l(configure.height);
    if (Data->BackingPixmap != 0) {
        Data->CoverWindowInCopy();
    }
}

void WindowState::CoverWindowInCopy() {
    // One pixel more than the window, for an outline drawn along its right and bottom edges.
    // The copy never grows past the screen, so a size at the end of int's range saturates.
    CoverInCopy(DeviceWidth < INT_MAX ? DeviceWidth + 1 : INT_MAX,
                DeviceHeight < INT_MAX ? DeviceHeight + 1 : INT_MAX);
}

void WindowState::CoverInCopy(int right, int bottom) {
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
        if (Backend.ForgetPictureTarget != nullptr) {
            Backend.ForgetPictureTarget(BackingPixmap, true);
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
    if (now - Data->LastTimerTick < static_cast<uint32_t>(Data->TimerInterval)) {
        return;
    }
    {
        const RunningCallback running("the timer callback", Data->Title);
        TimerEvent();
    }
    // The callback may have closed this window, or deleted it.
    if (WinManager.IsRegistered(this)) {
        Data->LastTimerTick = GetMilliseconds();
    }
}

int SimpleWindow::RefreshEvent() {
    if (Data->RefreshCallback != nullptr) {
        return Data->RefreshCallback();
    }
    if (!Data->HasLiveWindow()) {
        return 0;
    }
    XCopyArea(display, Data->BackingPixmap, Data->WindowId, WindowContext(), 0, 0,
              static_cast<unsigned int>(Data->DeviceWidth),
              static_cast<unsigned int>(Data->DeviceHeight), 0, 0);
    // The whole window now shows its copy.
    if (Data->DamageRight <= Data->DeviceWidth && Data->DamageBottom <= Data->DeviceHeight) {
        Data->DamageLeft = Data->DamageTop = Data->DamageRight = Data->DamageBottom = 0;
    }
    return 0;
}
