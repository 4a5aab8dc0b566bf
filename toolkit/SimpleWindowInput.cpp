// SimpleWindow's callbacks and the input selected for them: each input callback, and the watch
// on held keys, adds its events to the window's selection.
#include "Private.h"

#include "WindowManagerState.h"

#include "Dispatch.h"
#include "KeyNames.h"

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

template <typename Callback> void WindowState::SetInputCallback(Callback& slot, Callback callback) {
    const long before = InputMask();
    slot = callback;
    // Only a change of the selection is a request: clearing what was never set makes none.
    if (InputMask() != before && HasLiveWindow()) {
        SelectInput();
    }
    if (!WatchesKeys()) {
        HeldKeys.clear();
    }
    PumpIfStarting();
}

void SimpleWindow::SetKeyCallback(int (*callback)(const std::string&)) {
    Data->SetInputCallback(Data->KeyCallback, callback);
}

void SimpleWindow::SetMouseDragCallback(int (*callback)(const Position&)) {
    Data->SetInputCallback(Data->MouseDragCallback, callback);
}

void SimpleWindow::SetKeyReleaseCallback(int (*callback)(const std::string&)) {
    Data->SetInputCallback(Data->KeyReleaseCallback, callback);
}

void SimpleWindow::SetMouseMoveCallback(int (*callback)(const Position&)) {
    Data->SetInputCallback(Data->MouseMoveCallback, callback);
}

void SimpleWindow::SetMouseWheelCallback(int (*callback)(int)) {
    Data->SetInputCallback(Data->MouseWheelCallback, callback);
}

void SimpleWindow::SetMousePressCallback(int (*callback)(const Position&)) {
    Data->SetInputCallback(Data->MousePressCallback, callback);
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
