// Top-level windows, for application windows and alert boxes alike: creation, the properties
// the window manager reads, and its close protocol.
#include "Private.h"

#include "Alert.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "Connection.h"
#include "ErrorPolicy.h"
#include "Miscellaneous.h"
#include "Placement.h"
#include "RequestSize.h"
#include "TopLevelWindow.h"
#include "Wait.h"
#include "Wire.h"

namespace {

// How long a new window may take to be exposed: a window that never becomes viewable (say,
// placed wholly off the screen) must not hang the program.
constexpr uint32_t FirstExposureWaitMilliseconds = 3000;

void WaitForFirstExposure(Window window) {
    const uint32_t started = GetMonotonicMilliseconds();
    XEvent event;
    while (!XCheckWindowEvent(display, window, ExposureMask, &event)) {
        const uint32_t waited = GetMonotonicMilliseconds() - started;
        if (waited >= FirstExposureWaitMilliseconds) {
            return;
        }
        WaitForConnection(static_cast<int>(FirstExposureWaitMilliseconds - waited));
    }
}

// X refuses a window of size 0.
int WindowSize(int pixels) {
    return std::clamp(pixels, 1, 32767);
}

} // namespace

int CreateWindow(unsigned long& window, const std::string& title, int x, int y, int width,
                 int height, const int& fixedSize) {
    x = WireCoordinate(x);
    y = WireCoordinate(y);
    width = WindowSize(width);
    height = WindowSize(height);
    window = XCreateSimpleWindow(
        display, RootWindow(display, ScreenNbr), x, y, static_cast<unsigned int>(width),
        static_cast<unsigned int>(height), 1, BlackPixel(display, ScreenNbr), ColorTable[White]);
    if (window == 0) {
        std::cerr << "Error opening window in function CreateWindow.\n";
        return 0;
    }
    // Another client may destroy the window from the moment it exists.
    AbsorbErrorsOn(window);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    if (SetWindowHints(window, title, x, y, width, height, fixedSize) == 0) {
        std::cout << "Window hints were unacceptible\n";
        XDestroyWindow(display, window);
        return 0;
    }
    XMapRaised(display, window);
    WaitForFirstExposure(window);
    return 1;
}

int SetWindowHints(const unsigned long& window, const std::string& title, int x, int y, int width,
                   int height, const int& fixedSize) {
    // Each name is one property request, which may be no longer than the server takes (with
    // BIG-REQUESTS 16 MB, without 256 kB); a longer title is cut.
    const size_t room = static_cast<size_t>(std::max(MaxRequestUnits() - 6, 0L)) * 4;
    std::vector<char> characters(title.begin(),
                                 title.begin() + static_cast<long>(std::min(title.size(), room)));
    characters.push_back('\0');
    char* names[1] = {characters.data()};

    XTextProperty windowName;
    if (XStringListToTextProperty(names, 1, &windowName) == 0) {
        std::cerr << "Memory allocation for the WindowName string failed in "
                  << "function SetWMHints.\n";
        return 0;
    }
    XTextProperty iconName;
    if (XStringListToTextProperty(names, 1, &iconName) == 0) {
        std::cerr << "Memory allocation for the IconName string failed in "
                  << "function SetWMHints.\n";
        XFree(windowName.value);
        return 0;
    }

    XSizeHints sizeHints = {};
    if (fixedSize != 0) {
        sizeHints.flags = PPosition | PSize | PMinSize | PMaxSize;
        sizeHints.min_width = sizeHints.max_width = width;
        sizeHints.min_height = sizeHints.max_height = height;
    } else {
        sizeHints.flags = PPosition | PSize | PMinSize;
        sizeHints.min_width = MinimumWindowWidth;
        sizeHints.min_height = 0;
    }
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = width;
    sizeHints.height = height;

    XWMHints windowManagerHints = {};
    windowManagerHints.flags = InputHint | StateHint;
    windowManagerHints.input = XTrue;
    windowManagerHints.initial_state = NormalState;

    XSetWMProperties(display, window, &windowName, &iconName, nullptr, 0, &sizeHints,
                     &windowManagerHints, nullptr);
    XFree(windowName.value);
    XFree(iconName.value);
    return 1;
}

namespace quillby {

namespace {

WindowManagerAtoms Table = {XNone, XNone};

} // namespace

void InternWindowManagerAtoms() {
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW")};
    Atom atoms[2] = {XNone, XNone};
    if (XInternAtoms(display, names, 2, XFalse, atoms) != 0) {
        Table = {atoms[0], atoms[1]};
    }
}

const WindowManagerAtoms& Atoms() {
    return Table;
}

} // namespace quillby

void SetWMCloseWindow(const unsigned long& window) {
    Atom deleteWindow = Atoms().DeleteWindow;
    if (Atoms().Protocols != XNone && deleteWindow != XNone) {
        XSetWMProtocols(display, window, &deleteWindow, 1);
    }
}

int IsWMCloseWindow(const XClientMessageEvent* event) {
    return Atoms().Protocols != XNone && event->message_type == Atoms().Protocols &&
                   static_cast<Atom>(event->data.l[0]) == Atoms().DeleteWindow &&
                   event->format == 32
               ? 1
               : 0;
}
