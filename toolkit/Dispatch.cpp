// Dispatch: what each event does to its window, and the filter that drops events that would
// change nothing.
#include "Private.h"

#include "WindowManagerState.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Alert.h"
#include "Crash.h"
#include "Dispatch.h"
#include "ErrorPolicy.h"
#include "Hints.h"
#include "KeyNames.h"
#include "Placement.h"
#include "Resize.h"

namespace {

constexpr unsigned int AnyButtonMask =
    Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

// Matches the motion events of one window queued before its next button press or release, or
// its next motion with other buttons held, so that compressing a drag never joins it to the
// next one, nor a move to a drag.
struct MotionSearch {
    Window Target;
    unsigned int Buttons;
    bool PastAButton;
};
int MotionBeforeNextButton(Display*, XEvent* event, XPointer argument) {
    MotionSearch& search = *reinterpret_cast<MotionSearch*>(argument);
    if (event->xany.window != search.Target) {
        return XFalse;
    }
    if (event->type == ButtonPress || event->type == ButtonRelease ||
        (event->type == MotionNotify && (event->xmotion.state & AnyButtonMask) != search.Buttons)) {
        search.PastAButton = true;
    }
    return event->type == MotionNotify && !search.PastAButton ? XTrue : XFalse;
}

// Replaces the motion event by the latest one of the same drag, or move, already queued.
void TakeLatestMotion(XEvent& event) {
    MotionSearch search = {event.xmotion.window, event.xmotion.state & AnyButtonMask, false};
    XEvent later;
    while (XCheckIfEvent(display, &later, MotionBeforeNextButton,
                         reinterpret_cast<XPointer>(&search))) {
        event = later;
        search.PastAButton = false;
    }
}

// Finds whether the next key event queued for the window presses the key just let go at the
// same moment: the pair that auto-repeat makes where the server repeats releases too.
struct RepeatSearch {
    Window Target;
    unsigned int Keycode;
    Time When;
    bool Decided;
    bool Repeat;
};
int NextKeyEvent(Display*, XEvent* event, XPointer argument) {
    RepeatSearch& search = *reinterpret_cast<RepeatSearch*>(argument);
    if (!search.Decided && event->xany.window == search.Target &&
        (event->type == KeyPress || event->type == KeyRelease)) {
        search.Decided = true;
        search.Repeat = event->type == KeyPress && event->xkey.keycode == search.Keycode &&
                        event->xkey.time == search.When;
    }
    return XFalse;
}
bool IsRepeatedRelease(const XKeyEvent& release) {
    RepeatSearch search = {release.window, release.keycode, release.time, false, false};
    XEvent unused;
    XCheckIfEvent(display, &unused, NextKeyEvent, reinterpret_cast<XPointer>(&search));
    return search.Repeat;
}

// The button a drag holds: the first of those held.
int ButtonOfState(unsigned int state) {
    const unsigned int masks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    for (int button = 1; button <= 5; ++button) {
        if ((state & masks[button - 1]) != 0) {
            return button;
        }
    }
    return 0;
}

bool IsWheel(unsigned int button) {
    return button == Button4 || button == Button5;
}

// The button of the event whose callback runs, for GetMouseButton. Kept here, not in the
// window, which the callback may delete.
const SimpleWindow* ButtonOwner = nullptr;
int ButtonNumber = 0;
class ButtonInCallback {
public:
    ButtonInCallback(const SimpleWindow* window, int button)
        : SavedWindow(ButtonOwner), SavedButton(ButtonNumber) {
        ButtonOwner = window;
        ButtonNumber = button;
    }
    ~ButtonInCallback() {
        ButtonOwner = SavedWindow;
        ButtonNumber = SavedButton;
    }
    ButtonInCallback(const ButtonInCallback&) = delete;
    ButtonInCallback& operator=(const ButtonInCallback&) = delete;

private:
    const SimpleWindow* SavedWindow;
    int SavedButton;
};

// Lets every key held in the window go, each with its release callback.
void LetHeldKeysGo(SimpleWindow* window) {
    std::vector<WindowState::HeldKey> letGo;
    letGo.swap(WindowState::Of(*window).HeldKeys);
    for (const WindowState::HeldKey& held : letGo) {
        // Each release callback may close or delete the window.
        if (!WinManager.IsRegistered(window)) {
            break;
        }
        if (!held.Names.front().empty()) {
            const RunningCallback running("the key release callback",
                                          WindowState::Of(*window).Title);
            window->KeyReleaseEvent(held.Names.front());
        }
    }
}

} // namespace

namespace quillby {

bool RepeatsPressesOnly = false;

void AskForDetectableAutoRepeat() {
    static const Display* asked = nullptr;
    if (asked == display) {
        return;
    }
    asked = display;
    XBool supported = XFalse;
    RepeatsPressesOnly =
        XkbSetDetectableAutoRepeat(display, XTrue, &supported) != XFalse && supported != XFalse;
}

int ButtonInDispatch(const SimpleWindow* window) {
    return window != nullptr && window == ButtonOwner ? ButtonNumber : 0;
}

bool AnyWindowWatchesKeys() {
    return WinManager.WatchesKeys();
}

} // namespace quillby

int WindowManager::DispatchMessage(XEvent& event, SimpleWindow* window) {
    WindowState& state = WindowState::Of(*window);
    switch (event.type) {
    case ButtonPress: {
        const unsigned int button = event.xbutton.button;
        if (IsWheel(button) && state.MouseWheelCallback != nullptr) {
            const RunningCallback running("the wheel callback", state.Title);
            window->MouseWheelEvent(button == Button4 ? 1 : -1);
            return 1;
        }
        const ButtonInCallback pressed(window, static_cast<int>(button));
        const RunningCallback running("the press callback", state.Title);
        window->MousePressEvent(Position(d_to_l(event.xbutton.x), d_to_l(event.xbutton.y)));
        return 1;
    }
    case ButtonRelease: {
        // While the wheel has its own callback, its steps are no clicks.
        if (IsWheel(event.xbutton.button) && state.MouseWheelCallback != nullptr) {
            return 1;
        }
        const Position pointer(d_to_l(event.xbutton.x), d_to_l(event.xbutton.y));
        const ButtonInCallback released(window, static_cast<int>(event.xbutton.button));
        const RunningCallback running("the click callback", state.Title);
        window->MouseClickEvent(pointer);
        return 1;
    }
    case Expose: {
        const RunningCallback running("the refresh callback", state.Title);
        window->RefreshEvent();
        return 1;
    }
    case KeyPress: {
        // Decided before the callback, which may close or even delete the window.
        const int result = state.KeyCallback != nullptr || state.WatchesKeys() ? 1 : 2;
        const std::string key = KeyName(event.xkey);
        const unsigned int keycode = event.xkey.keycode;
        const auto isThisKey = [&](const WindowState::HeldKey& held) {
            return held.Keycode == keycode;
        };
        const bool watched = state.WatchesKeys();
        const bool repeat =
            watched && std::any_of(state.HeldKeys.begin(), state.HeldKeys.end(), isThisKey);
        if (watched && !repeat) {
            state.HeldKeys.push_back({keycode, HeldKeyNames(event.xkey, key)});
        }
        if (!key.empty()) {
            const KeyInCallback pressed(window, repeat);
            const RunningCallback running("the key callback", state.Title);
            window->KeyEvent(key);
        }
        // A window that began watching its keys in the callback holds this one now.
        if (!watched && IsRegistered(window) && state.WatchesKeys()) {
            state.HeldKeys.push_back({keycode, HeldKeyNames(event.xkey, key)});
        }
        return result;
    }
    case KeyRelease: {
        if (!state.WatchesKeys() || (!RepeatsPressesOnly && IsRepeatedRelease(event.xkey))) {
            return 2;
        }
        std::vector<WindowState::HeldKey>& keys = state.HeldKeys;
        const auto held =
            std::find_if(keys.begin(), keys.end(), [&](const WindowState::HeldKey& k) {
                return k.Keycode == event.xkey.keycode;
            });
        // A key pressed before the window had the keyboard was never reported.
        if (held == keys.end()) {
            return 2;
        }
        const std::string key = held->Names.front();
        keys.erase(held);
        if (!key.empty()) {
            const RunningCallback running("the key release callback", state.Title);
            window->KeyReleaseEvent(key);
        }
        return 1;
    }
    case LeaveNotify:
        // Where the keyboard follows the pointer, leaving the window loses the keyboard, and
        // the keys held are let go; a move into a child of the window keeps them.
        if (event.xcrossing.detail != NotifyInferior && event.xcrossing.mode != NotifyGrab &&
            !state.HeldKeys.empty() && KeyboardFollowsPointer()) {
            LetHeldKeysGo(window);
        }
        return 1;
    case FocusOut:
        // The keys' releases now go elsewhere: each held key is let go. A move of the focus
        // into a child of the window keeps them.
        if (event.xfocus.detail != NotifyInferior) {
            LetHeldKeysGo(window);
        }
        return 1;
    case MotionNotify: {
        // Without a move callback every motion counts as a drag, as the window selects only
        // those with a button held.
        const unsigned int buttons = event.xmotion.state & AnyButtonMask;
        const bool moving = buttons == 0 && state.MouseMoveCallback != nullptr;
        const int result = moving || state.MouseDragCallback != nullptr ? 1 : 2;
        TakeLatestMotion(event);
        const Position place(d_to_l(event.xmotion.x), d_to_l(event.xmotion.y));
        if (moving) {
            const RunningCallback running("the move callback", state.Title);
            window->MouseMoveEvent(place);
        } else if (buttons != 0 || state.MouseMoveCallback == nullptr) {
            const ButtonInCallback dragged(window, ButtonOfState(buttons));
            const RunningCallback running("the drag callback", state.Title);
            window->MouseDragEvent(place);
        }
        return result;
    }
    case DestroyNotify: {
        // Only a notification about the window itself closes it; the one Terminate sends
        // names no window.
        const XDestroyWindowEvent& destroyed = event.xdestroywindow;
        if (destroyed.window != state.WindowId &&
            !(destroyed.send_event && destroyed.window == 0)) {
            return 2;
        }
        // A real notification means another client destroyed the window: it is gone.
        if (!destroyed.send_event) {
            state.WindowDestroyed = true;
            AbsorbErrorsOn(state.WindowId);
        }
        return CloseAWindow(window);
    }
    case ReparentNotify:
        state.Reparented = true;
        return 1;
    case ConfigureNotify:
        window->ConfigureEvent(event);
        NoteConfiguredSize(window, state.DeviceWidth, state.DeviceHeight);
        return 1;
    case ClientMessage:
        if (IsWMCloseWindow(&event.xclient) == 1) {
            const int result = CloseAWindow(window);
            if (result == 0 && IsApiMainCompleted() == 0) {
                NoteLastWindowClosedDuringApiMain();
            }
            return result;
        }
        return 2;
    default:
        return 2;
    }
}

int FilterEvent(XEvent* event, const SimpleWindow* window) {
    if (XFilterEvent(event, XNone)) {
        return 0;
    }
    switch (event->type) {
    case ConfigureNotify: {
        const XConfigureEvent& configure = event->xconfigure;
        return RepeatsGeometry(window->GetXPosition(), window->GetYPosition(), window->GetWidth(),
                               window->GetHeight(), configure.x, configure.y, configure.width,
                               configure.height)
                   ? 0
                   : 1;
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
