// The window manager: it opens the display and the colours, keeps the registry of open
// windows, pumps and dispatches their events, runs the main loop and closes the windows left
// at the end. Start reading at main().
#include "Private.h"

#include "WindowManager.h"

#include <X11/Xlib-xcb.h>
#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

#include <X11/Xproto.h>

#include "Alert.h"
#include "End.h"
#include "Graphic.h"
#include "Hints.h"
#include "Placement.h"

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

int AnyEvent(Display*, XEvent*, XPointer) {
    return XTrue;
}

// What the pump takes while ApiMain runs: the structure notifications and the close requests.
// Clicks and exposures wait for the main loop.
int StructureOrClientMessage(Display*, XEvent* event, XPointer) {
    switch (event->type) {
    case CirculateNotify:
    case ConfigureNotify:
    case DestroyNotify:
    case GravityNotify:
    case MapNotify:
    case ReparentNotify:
    case UnmapNotify:
    case ClientMessage:
        return XTrue;
    default:
        return XFalse;
    }
}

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

XErrorHandler XlibErrorHandler = nullptr;
// The request after which a window, pixmap or graphics context made on a vanished window was
// refused: the requests that use what was not made, sent right after, fail too.
unsigned long RefusedCreationSerial = 0;
constexpr unsigned long RequestsUsingARefusedResource = 64;

bool SaysResourceIsMissing(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           error.error_code == BadPixmap || error.error_code == BadGC;
}

bool IsCreation(const XErrorEvent& error) {
    return error.request_code == X_CreateWindow || error.request_code == X_CreatePixmap ||
           error.request_code == X_CreateGC;
}

// The error policy: an error saying that a window another client destroyed, or its backing
// pixmap, does not exist is absorbed, and the window is closed in the loop; so is one on what
// the server refused to make on such a window. Any other error goes to Xlib's handler, which
// reports it and ends the program.
int AbsorbVanishedResourceErrors(Display* connection, XErrorEvent* error) {
    if (!SaysResourceIsMissing(*error)) {
        return XlibErrorHandler(connection, error);
    }
    if (WinManager.MarkVanished(error->resourceid) || AbsorbsErrorsOn(error->resourceid)) {
        AbsorbErrorsOn(error->resourceid);
        if (IsCreation(*error)) {
            RefusedCreationSerial = error->serial;
        }
        return 0;
    }
    if (RefusedCreationSerial != 0 &&
        error->serial - RefusedCreationSerial <= RequestsUsingARefusedResource) {
        if (IsCreation(*error)) {
            RefusedCreationSerial = error->serial;
        }
        return 0;
    }
    return XlibErrorHandler(connection, error);
}

} // namespace

WindowManager& WinManager = Slot.Manager;

int main() {
    new (&Slot.Manager) WindowManager();
    // Registered after every other static object was built, so it runs before their
    // destructors: the manager closes what is left while the windows still exist.
    std::atexit(DestroyWindowManager);

    int lastResult = 1;
    if (WinManager.ColorsObtained() == 0) {
        return 1;
    }
    ApiMain();
    WinManager.ApiMainIsCompleted();
    if (WinManager.Empty() == 1 && !ToolkitGaveUp()) {
        HintNoWindowAfterApiMain();
    }
    while (lastResult != 0 && WinManager.Empty() == 0) {
        // Each pass dispatches what was queued when it began, then polls the timers: the
        // queue stays bounded whatever a timer callback makes the server send.
        int queued = XEventsQueued(display, QueuedAfterReading);
        if (queued == 0) {
            WinManager.WaitForEventOrTimer();
            queued = XEventsQueued(display, QueuedAfterReading);
        }
        for (; queued > 0 && lastResult != 0 && WinManager.Empty() == 0; --queued) {
            WinManager.DispatchNext(AnyEvent, lastResult);
        }
        WinManager.CloseVanishedWindows(lastResult);
        if (lastResult != 0) {
            WinManager.CheckTimers();
        }
    }
    return ToolkitGaveUp() ? 1 : 0;
}

WindowManager::WindowManager()
    : ColorsObtainedFlag(1), ApiMainCompleted(0), WindowCount(0), Head(nullptr) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "ERROR opening display [" << XDisplayName(nullptr) << "]\n";
        ExplainMissingDisplay();
        std::exit(1);
    }
    XlibErrorHandler = XSetErrorHandler(AbsorbVanishedResourceErrors);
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
        ReleaseWindowDrawing();
        XCloseDisplay(display);
        display = nullptr;
    }
}

int WindowManager::InitializeColors(const char** names, const char** secondNames,
                                    unsigned long* pixels, int count) {
    const Colormap colormap = DefaultColormap(display, ScreenNbr);
    // On a TrueColor screen a colour's pixel follows from its name alone, whatever was
    // allocated before: ask for every first choice at once and read the replies in one round
    // trip. Elsewhere each allocation can change what the next one gets: one at a time.
    xcb_connection_t* connection = nullptr;
    std::vector<xcb_alloc_named_color_cookie_t> asked;
    if (DefaultVisual(display, ScreenNbr)->c_class == TrueColor) {
        connection = XGetXCBConnection(display);
        for (int i = 0; i < count; ++i) {
            const size_t length = std::min<size_t>(std::strlen(names[i]), UINT16_MAX);
            asked.push_back(xcb_alloc_named_color(connection, static_cast<xcb_colormap_t>(colormap),
                                                  static_cast<uint16_t>(length), names[i]));
        }
    }
    for (int i = 0; i < count; ++i) {
        XColor screenColor;
        XColor exactColor;
        bool obtained = false;
        if (connection != nullptr) {
            xcb_generic_error_t* error = nullptr;
            xcb_alloc_named_color_reply_t* reply =
                xcb_alloc_named_color_reply(connection, asked[static_cast<size_t>(i)], &error);
            if (reply != nullptr) {
                screenColor.pixel = reply->pixel;
                obtained = true;
            }
            std::free(reply);
            std::free(error);
        } else {
            obtained =
                XAllocNamedColor(display, colormap, names[i], &screenColor, &exactColor) != 0;
        }
        if (!obtained &&
            XAllocNamedColor(display, colormap, secondNames[i], &screenColor, &exactColor) == 0) {
            for (size_t later = static_cast<size_t>(i) + 1; later < asked.size(); ++later) {
                xcb_discard_reply(connection, asked[later].sequence);
            }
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
        GiveUp();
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
    // Before main there is no connection, and no window to pump for.
    if (display == nullptr) {
        return;
    }
    XFlush(display);
    if (Entered == 1) {
        return;
    }
    Entered = 1;
    // The flush has already read what the server sent into the queue: when nothing is queued
    // there is nothing to take, and no reason to look at the connection once more. The pump
    // runs after every drawing call while ApiMain runs.
    if (XQLength(display) > 0) {
        int result = 1;
        while (DispatchNext(StructureOrClientMessage, result)) {
        }
    }
    int result = 1;
    CloseVanishedWindows(result);
    CheckTimers();
    Entered = 0;
}

bool WindowManager::DispatchNext(EventPredicate matches, int& result) {
    XEvent event;
    if (!XCheckIfEvent(display, &event, matches, nullptr)) {
        return false;
    }
    SimpleWindow* window = GetWindow(event);
    if (window == nullptr && event.type == MappingNotify) {
        // Sent to every client, naming no window: the keys are read with the new map.
        XRefreshKeyboardMapping(&event.xmapping);
    }
    if (window != nullptr && FilterEvent(&event, window) == 1) {
        result = DispatchMessage(event, window);
    }
    return true;
}

void WindowManager::CheckTimers() {
    // Most calls find no timer running: look before copying the registry.
    DispatchListEntry* running = Head;
    while (running != nullptr && running->Window->TimerActive == 0) {
        running = running->Next;
    }
    if (running == nullptr) {
        return;
    }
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
    case KeyPress: {
        // Decided before the callback, which may close or even delete the window.
        const int result = window->KeyCallback != nullptr ? 1 : 2;
        const std::string key = KeyName(event.xkey);
        if (!key.empty()) {
            window->KeyEvent(key);
        }
        return result;
    }
    case MotionNotify: {
        const int result = window->MouseDragCallback != nullptr ? 1 : 2;
        TakeLatestMotion(event);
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
            return CloseAWindow(window);
        }
        return 2;
    default:
        return 2;
    }
}

bool WindowManager::MarkVanished(unsigned long resource) {
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        SimpleWindow* window = entry->Window;
        if (window->WindowId == resource) {
            window->WindowDestroyed = true;
        } else if (window->BackingPixmap == resource) {
            window->PixmapLost = true;
        } else {
            continue;
        }
        VanishedPending = true;
        return true;
    }
    return false;
}

void WindowManager::CloseVanishedWindows(int& result) {
    while (VanishedPending) {
        VanishedPending = false;
        for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
            SimpleWindow* window = entry->Window;
            if (window->WindowDestroyed || window->PixmapLost) {
                // The quit callback may close other windows: look again from the start.
                VanishedPending = true;
                result = CloseAWindow(window);
                break;
            }
        }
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
