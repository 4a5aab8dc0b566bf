// Top-level windows, for application windows and alert boxes alike: creation, the properties
// the window manager reads, and its close protocol.
#include "Private.h"

#include "Alert.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "Connection.h"
#include "Hints.h"
#include "Miscellaneous.h"
#include "Placement.h"
#include "ErrorPolicy.h"
#include "RequestSize.h"
#include "Utf8.h"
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

namespace {

// Shortens the UTF-8 text to at most size bytes, never inside a character's sequence.
void CutBetweenCharacters(std::string& text, size_t size) {
    text.resize(quillby::CutBetweenCharacters(text.data(), text.size(), size));
}

// The title as the window-name properties carry it, in at most room bytes: ASCII as it is,
// in STRING; other text as UTF-8, in STRING when Latin-1 holds it and else in COMPOUND_TEXT,
// which the older window managers read. Xlib converts from UTF-8 whatever the locale, unless
// the program set one that Xlib does not support; the bytes then go as they are. 0 when no
// property can be made.
int TitleProperty(std::string text, bool ascii, size_t room, XTextProperty* property) {
    for (;;) {
        std::vector<char> characters(text.begin(), text.end());
        characters.push_back('\0');
        char* names[1] = {characters.data()};
        if (ascii ||
            Xutf8TextListToTextProperty(display, names, 1, XStdICCTextStyle, property) < 0) {
            return XStringListToTextProperty(names, 1, property);
        }
        // Compound text takes an escape at each change of script, so it may need more bytes
        // than the UTF-8: the title is cut further until it fits.
        if (property->nitems <= room || text.empty()) {
            return 1;
        }
        XFree(property->value);
        CutBetweenCharacters(text, text.size() * room / property->nitems);
    }
}

// What newer window managers read: the title as UTF-8 in _NET_WM_NAME and _NET_WM_ICON_NAME.
void SetUtf8Names(Window window, const std::string& title) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", XFalse);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = TextLength(title.size());
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
        XChangeProperty(display, window, XInternAtom(display, name, XFalse), utf8, 8,
                        PropModeReplace, bytes, length);
    }
}

} // namespace

int SetWindowHints(const unsigned long& window, const std::string& title, int x, int y, int width,
                   int height, const int& fixedSize) {
    // Up to a zero byte, as the properties are made from a C string.
    const size_t length = std::strlen(title.c_str());
    const bool ascii = IsAscii(title.data(), length);
    bool invalid = false;
    std::string text = ascii ? title : EncodeUtf8(DecodeUtf8(title.data(), length, &invalid));
    if (invalid) {
        HintInvalidText("SimpleWindow");
    }
    // Each name is one property request, which may be no longer than the server takes (with
    // BIG-REQUESTS 16 MB, without 256 kB); a longer title is cut, between characters.
    const size_t room = static_cast<size_t>(std::max(MaxRequestUnits() - 6, 0L)) * 4;
    CutBetweenCharacters(text, room);

    XTextProperty windowName;
    if (TitleProperty(text, ascii, room, &windowName) == 0) {
        std::cerr << "Memory allocation for the WindowName string failed in "
                  << "function SetWMHints.\n";
        return 0;
    }
    XTextProperty iconName;
    if (TitleProperty(text, ascii, room, &iconName) == 0) {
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
    if (!ascii) {
        SetUtf8Names(window, text);
    }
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
