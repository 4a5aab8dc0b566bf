// SimpleWindow's lifecycle (made, opened, closed, copied), its timer and its events. Its
// callbacks are in SimpleWindowInput.cpp, its place and size in SimpleWindowGeometry.cpp, its
// drawing in SimpleWindowDrawing.cpp and SimpleWindowText.cpp.
#include "Private.h"

#include "WindowManagerState.h"

#include <iostream>

#include "Alert.h"
#include "Backend.h"
#include "Crash.h"
#include "Dispatch.h"
#include "Hints.h"
#include "Resize.h"
#include "Timers.h"
#include "WindowContext.h"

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
