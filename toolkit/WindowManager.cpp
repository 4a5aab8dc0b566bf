// The window manager: it opens the display and the colours, keeps the registry of open
// windows, pumps and dispatches their events, runs the main loop and closes the windows left
// at the end. Start reading at main().
#include "Private.h"

#include "WindowManagerState.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Backend.h"
#include "Crash.h"
#include "Dispatch.h"
#include "End.h"
#include "ErrorPolicy.h"
#include "Hints.h"
#include "Resize.h"
#include "TextLine.h"
#include "Timers.h"
#include "SimpleWindowDrawing.h"
#include "TopLevelWindow.h"
#include "Wait.h"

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

// Started with a standard stream closed (prog 2>&-), the display would take its descriptor,
// and what the toolkit or the program writes there would go into the X protocol.
void OpenClosedStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor: the one just found closed.
            open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

} // namespace

WindowManager& WinManager = Slot.Manager;
WindowManager::State WindowManager::Data;

int main() {
    const char frame = 0;
    NoteMainFrame(&frame);
    InstallCrashReport();
    OpenClosedStandardStreams();
    new (&Slot.Manager) WindowManager();
    // Registered after every other static object was built, so it runs before their
    // destructors: the manager closes what is left while the windows still exist.
    std::atexit(DestroyWindowManager);

    int lastResult = 1;
    if (WinManager.ColorsObtained() == 0) {
        return 1;
    }
    {
        const RunningCallback running("ApiMain");
        ApiMain();
    }
    WinManager.ApiMainIsCompleted();
    if (WinManager.Empty() == 1 && !ToolkitGaveUp()) {
        HintNoWindowAfterApiMain();
    }
    while (lastResult != 0 && WinManager.Empty() == 0) {
        // Each pass dispatches what was queued when it began, then polls the timers: the
        // queue stays bounded whatever a timer callback makes the server send.
        int queued = XEventsQueued(display, QueuedAfterReading);
        if (queued == 0) {
            WinManager.ShowDrawing();
            WinManager.WaitForEventOrTimer();
            queued = XEventsQueued(display, QueuedAfterReading);
        }
        for (; queued > 0 && lastResult != 0 && WinManager.Empty() == 0; --queued) {
            WinManager.DispatchNext(AnyEvent, lastResult);
        }
        WinManager.CloseVanishedWindows(lastResult);
        if (lastResult != 0) {
            CallResizeCallbacks();
        }
        // A 0 ms timer never lets the loop wait, and the wait is where the output is flushed.
        XFlush(display);
        if (lastResult != 0) {
            WinManager.CheckTimers();
            WinManager.ShowDrawing();
        }
    }
    return ToolkitGaveUp() ? 1 : 0;
}

WindowManager::WindowManager() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "ERROR opening display [" << XDisplayName(nullptr) << "]\n";
        ExplainMissingDisplay();
        std::exit(1);
    }
    InstallErrorPolicy();
    // The manager's part of the backend: from now on giving up ends the program, and a wait
    // that hands control to the user shows what was drawn first.
    Backend.Terminate = ::Terminate;
    Backend.ShowDrawing = [] { WinManager.ShowDrawing(); };
    InternWindowManagerAtoms();
    ScreenNbr = DefaultScreen(display);
    // The screen is taken to be 29 cm wide whatever its size; at least 1 pixel a centimetre.
    PixelsPerCentimeter = floorf(static_cast<float>(DisplayWidth(display, ScreenNbr)) / 29.0f);
    if (PixelsPerCentimeter < 1.0f) {
        PixelsPerCentimeter = 1.0f;
    }
    Data.ColorsObtainedFlag = 0;
    if (InitializeColors(ColorName, SecondChoiceColors, ColorTable, 8) == 1 &&
        InitializeColors(ButtonColorName, SecondChoiceButtonColors, ButtonColorTable, 3) == 1) {
        Data.ColorsObtainedFlag = 1;
    }
}

WindowManager::~WindowManager() {
    if (Data.WindowCount != 0) {
        std::cout << "Attempted to terminated the program with a nonempty "
                  << "window manager\n";
        while (Data.Head != nullptr) {
            DispatchListEntry* entry = Data.Head;
            entry->Window->Close();
            if (Data.Head == entry) {
                Data.Head = entry->Next;
                Data.Registered.erase(entry->Window);
                delete entry;
            }
        }
    }
    if (Data.ColorsObtainedFlag == 1) {
        ReleaseWindowDrawing();
        ReleaseTextFonts();
        XCloseDisplay(display);
        display = nullptr;
    }
}

int WindowManager::ColorsObtained() const {
    return Data.ColorsObtainedFlag;
}

void WindowManager::ApiMainIsCompleted() {
    Data.ApiMainCompleted = 1;
}

int WindowManager::IsApiMainCompleted() const {
    return Data.ApiMainCompleted;
}

int WindowManager::Empty() const {
    return Data.WindowCount == 0 ? 1 : 0;
}

int WindowManager::Register(SimpleWindow* window) {
    if (window == nullptr) {
        std::cout << "Error: Trying to register a nonexistent window.\n";
        return 0;
    }
    DispatchListEntry* entry = new (std::nothrow) DispatchListEntry(window, Data.Head);
    if (entry == nullptr) {
        std::cout << "Error: Unable to allocate memory while trying to "
                  << "register a window.\n";
        GiveUp();
        return 0;
    }
    Data.Head = entry;
    Data.Registered.insert(window);
    ++Data.WindowCount;
    return 1;
}

int WindowManager::Unregister(const unsigned long& id) {
    if (id == 0) {
        std::cout << "Window requested to remove doesn't exist\n";
        return 0;
    }
    DispatchListEntry* previous = nullptr;
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        if (WindowState::Of(*entry->Window).WindowId == id) {
            if (previous == nullptr) {
                Data.Head = entry->Next;
            } else {
                previous->Next = entry->Next;
            }
            Data.Registered.erase(entry->Window);
            delete entry;
            --Data.WindowCount;
            return 1;
        }
        previous = entry;
    }
    return 0;
}

SimpleWindow* WindowManager::GetWindow(const unsigned long& id) const {
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        if (WindowState::Of(*entry->Window).WindowId == id) {
            return entry->Window;
        }
    }
    return nullptr;
}

SimpleWindow* WindowManager::GetWindow(const XEvent& event) const {
    return GetWindow(event.xany.window);
}

unsigned long WindowManager::GetWindow(const SimpleWindow* window) const {
    if (window == nullptr) {
        return 0;
    }
    WindowState& state = WindowState::Of(*window);
    if (!state.DrawsOnWindow) {
        state.ShowDamage();
        state.DrawsOnWindow = true;
    }
    return state.WindowId;
}

bool WindowManager::IsRegistered(const SimpleWindow* window) const {
    return Data.Registered.count(const_cast<SimpleWindow*>(window)) != 0;
}

bool WindowManager::WatchesKeys() const {
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        if (WindowState::Of(*entry->Window).WatchesKeys()) {
            return true;
        }
    }
    return false;
}

void WindowManager::DescribeContents() const {
    std::cout << "The windows manager contains the following elements:\n";
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        std::cout << "\t" << WindowState::Of(*entry->Window).WindowId << std::endl;
    }
}

void WindowManager::CheckEvents() {
    static int Entered = 0;
    // Before main there is no connection, and no window to pump for.
    if (display == nullptr) {
        return;
    }
    if (Data.WindowCount == 0) {
        HintIfApiMainGoesOnWithoutWindows();
    }
    // A callback's drawing is shown when its dispatch ends, so that its frame comes whole.
    if (Entered == 1) {
        XFlush(display);
        return;
    }
    ShowDrawing();
    XFlush(display);
    // Cleared on every way out: a callback's exception that ApiMain catches must not leave
    // the pump switched off.
    struct Entry {
        Entry() { Entered = 1; }
        ~Entry() { Entered = 0; }
    } entry;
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
    // What the timers drew reaches the screen now, not at the next pump.
    if (ShowDrawing()) {
        XFlush(display);
    }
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
    } else if (window == nullptr) {
        FollowKeyboardMapChange(event);
    }
    if (window != nullptr && FilterEvent(&event, window) == 1) {
        result = DispatchMessage(event, window);
        ShowDrawing();
    }
    return true;
}

bool WindowManager::ShowDrawing() {
    if (Data.Drawn.empty()) {
        return false;
    }
    bool shown = false;
    // A window that was closed or deleted since it drew has left the registry. Showing calls
    // nothing of the program's, so the list cannot change meanwhile.
    for (SimpleWindow* window : Data.Drawn) {
        shown = (IsRegistered(window) && WindowState::Of(*window).ShowDamage()) || shown;
    }
    Data.Drawn.clear();
    return shown;
}

void WindowManager::CheckTimers() {
    FireDueTimers();
    // Most calls find no timer running: look before copying the registry.
    DispatchListEntry* running = Data.Head;
    while (running != nullptr && WindowState::Of(*running->Window).TimerActive == 0) {
        running = running->Next;
    }
    if (running == nullptr) {
        return;
    }
    // A timer callback may close windows, this one or others, and so free registry entries:
    // walk a copy of the registry and skip the windows that have left it meanwhile.
    std::vector<SimpleWindow*> windows;
    windows.reserve(static_cast<size_t>(Data.WindowCount));
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        windows.push_back(entry->Window);
    }
    for (SimpleWindow* window : windows) {
        if (IsRegistered(window) && WindowState::Of(*window).TimerActive != 0) {
            window->CheckTimer();
        }
    }
}

long ManagerState::MillisecondsToNextTimer() const {
    long earliest = MillisecondsToNextDueTimer();
    const uint32_t now = GetMilliseconds();
    for (DispatchListEntry* entry = Head; entry != nullptr; entry = entry->Next) {
        const WindowState& window = WindowState::Of(*entry->Window);
        if (window.TimerActive == 0) {
            continue;
        }
        const uint32_t elapsed = now - window.LastTimerTick;
        const uint32_t interval = static_cast<uint32_t>(window.TimerInterval);
        const long remaining = elapsed >= interval ? 0 : static_cast<long>(interval - elapsed);
        if (earliest < 0 || remaining < earliest) {
            earliest = remaining;
        }
    }
    return earliest;
}

void WindowManager::WaitForEventOrTimer() const {
    const long untilTimer = Data.MillisecondsToNextTimer();
    if (untilTimer == 0 || XQLength(display) > 0) {
        return;
    }
    WaitForConnection(
        untilTimer < 0 ? -1 : static_cast<int>(untilTimer > INT_MAX ? INT_MAX : untilTimer));
}

int WindowManager::CloseAWindow(SimpleWindow* window) {
    const bool registered = IsRegistered(window);
    {
        const RunningCallback running("the quit callback", WindowState::Of(*window).Title);
        window->QuitEvent();
    }
    // The quit callback may have closed the window, or deleted it.
    if (registered && !IsRegistered(window)) {
        return CheckTermination();
    }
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
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        XEvent event = {};
        event.xdestroywindow.type = DestroyNotify;
        event.xdestroywindow.send_event = XTrue;
        event.xdestroywindow.display = display;
        const unsigned long window = WindowState::Of(*entry->Window).WindowId;
        event.xdestroywindow.event = window;
        XSendEvent(display, window, XFalse, StructureNotifyMask, &event);
    }
}

void Terminate() {
    WinManager.Terminate();
}
