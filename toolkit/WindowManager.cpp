// The window manager: main and its loop, the manager's lifetime (the display, the colours, the
// windows left at the end), and the closing of a window and of the program. The registry is in
// Registry.cpp, the pump and the timers in EventPump.cpp. Start reading at main().
#include "Private.h"

#include "WindowManagerState.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "Backend.h"
#include "Crash.h"
#include "End.h"
#include "ErrorPolicy.h"
#include "Hints.h"
#include "Resize.h"
#include "TextLine.h"
#include "WindowContext.h"
#include "TopLevelWindow.h"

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

// What the manager keeps, in a slot that is never destroyed: static destruction runs in an
// order of its own, and a global object's destructor may still close a window.
union StateSlot {
    StateSlot() : Kept() {}
    ~StateSlot() {}
    WindowManager::State Kept;
};
StateSlot KeptState;

int AnyEvent(Display*, XEvent*, XPointer) {
    return XTrue;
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
WindowManager::State& WindowManager::Data = KeptState.Kept;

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
