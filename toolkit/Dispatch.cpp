// Dispatch: what each event does to its window, and the filter that drops events that would
// change nothing.
#include "Private.h"

#include "WindowManager.h"

#include <X11/keysym.h>

#include <string>

#include "Alert.h"
#include "Crash.h"
#include "ErrorPolicy.h"
#include "Hints.h"
#include "Placement.h"

namespace {

// Matches the motion events of one window queued before its next button press or release, so
// that compressing a drag never joins it to the next one.
struct MotionSearch {
    Window Target;
    bool PastAButton;
};
int MotionBeforeNextButton(Display*, XEvent* event, XPointer argument) {
    MotionSearch& search = *reinterpret_cast<MotionSearch*>(argument);
    if (event->xany.window != search.Target) {
        return XFalse;
    }
    if (event->type == ButtonPress || event->type == ButtonRelease) {
        search.PastAButton = true;
    }
    return event->type == MotionNotify && !search.PastAButton ? XTrue : XFalse;
}

// Replaces the motion event by the latest one of the same drag already queued.
void TakeLatestMotion(XEvent& event) {
    MotionSearch search = {event.xmotion.window, false};
    XEvent later;
    while (XCheckIfEvent(display, &later, MotionBeforeNextButton,
                         reinterpret_cast<XPointer>(&search))) {
        event = later;
        search.PastAButton = false;
    }
}

// The key's one printable ASCII character when it types one, else its keysym's name; empty
// for a modifier alone and for a key with no keysym.
std::string KeyName(XKeyEvent& key) {
    char text[8];
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    if (keysym == NoSymbol || IsModifierKey(keysym)) {
        return std::string();
    }
    if (length == 1 && text[0] >= ' ' && text[0] <= '~') {
        return std::string(1, text[0]);
    }
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? std::string(name) : std::string();
}

} // namespace

int WindowManager::DispatchMessage(XEvent& event, SimpleWindow* window) {
    switch (event.type) {
    case ButtonPress:
        return 1;
    case ButtonRelease: {
        const Position pointer(d_to_l(event.xbutton.x), d_to_l(event.xbutton.y));
        const RunningCallback running("the click callback", window->Title);
        window->MouseClickEvent(pointer);
        return 1;
    }
    case Expose: {
        const RunningCallback running("the refresh callback", window->Title);
        window->RefreshEvent();
        return 1;
    }
    case KeyPress: {
        // Decided before the callback, which may close or even delete the window.
        const int result = window->KeyCallback != nullptr ? 1 : 2;
        const std::string key = KeyName(event.xkey);
        if (!key.empty()) {
            const RunningCallback running("the key callback", window->Title);
            window->KeyEvent(key);
        }
        return result;
    }
    case MotionNotify: {
        const int result = window->MouseDragCallback != nullptr ? 1 : 2;
        TakeLatestMotion(event);
        const RunningCallback running("the drag callback", window->Title);
        window->MouseDragEvent(Position(d_to_l(event.xmotion.x), d_to_l(event.xmotion.y)));
        return result;
    }
    case DestroyNotify: {
        // Only a notification about the window itself closes it; the one Terminate sends
        // names no window.
        const XDestroyWindowEvent& destroyed = event.xdestroywindow;
        if (destroyed.window != window->WindowId &&
            !(destroyed.send_event && destroyed.window == 0)) {
            return 2;
        }
        // A real notification means another client destroyed the window: it is gone.
        if (!destroyed.send_event) {
            window->WindowDestroyed = true;
            AbsorbErrorsOn(window->WindowId);
        }
        return CloseAWindow(window);
    }
    case ReparentNotify:
        window->Reparented = true;
        return 1;
    case ConfigureNotify:
        window->ConfigureEvent(event);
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
