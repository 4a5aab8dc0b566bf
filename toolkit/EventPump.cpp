// The pump that runs while ApiMain does, the dispatch of one queued event that both loops go
// through, the show of what windows drew, the timers, and the wait for the next event or tick.
#include "Private.h"

#include "WindowManagerState.h"

#include <climits>
#include <vector>

#include "Dispatch.h"
#include "Hints.h"
#include "Timers.h"
#include "Wait.h"

namespace {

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

} // namespace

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
