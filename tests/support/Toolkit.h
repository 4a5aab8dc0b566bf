// Small helpers for in-process tests that look at the toolkit's own connection.
#ifndef QUILLBY_TESTS_TOOLKIT_H
#define QUILLBY_TESTS_TOOLKIT_H

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Private.h"
#include "quillby.h"
#include "XClient.h"

// The serial number of the toolkit's next X request: unchanged means no request was made.
inline unsigned long NextRequestSerial() {
    return NextRequest(display);
}

// Sends the toolkit's buffered requests and waits until the server has done them.
inline void FlushToolkit() {
    XSync(display, XFalse);
}

// Drops whatever the toolkit's queue holds, so that a test starts from a known queue.
inline void DiscardToolkitEvents() {
    XSync(display, XTrue);
}

// The X window of a SimpleWindow, found by its unique title.
inline Window WindowTitled(const XClient& client, const std::string& title) {
    FlushToolkit();
    const std::vector<Window> found = client.FindWindows(title);
    return found.size() == 1 ? found[0] : 0;
}

// The backing pixmap of an open window: the toolkit allocates it right after the window and
// a larger one each time it grows, always at least the window's size, so with one window open
// it is the newest pixmap that large among the next identifiers of the same client.
inline unsigned long BackingPixmapOf(const XClient& client, Window window) {
    XWindowAttributes shown;
    if (XGetWindowAttributes(client.Connection(), window, &shown) == 0) {
        return 0;
    }
    unsigned long newest = 0;
    for (unsigned long id = window + 1; id < window + 256; ++id) {
        Window root;
        int x, y;
        unsigned int width, height, border, depth;
        XWindowAttributes attributes;
        if (XGetGeometry(client.Connection(), id, &root, &x, &y, &width, &height, &border,
                         &depth) != 0 &&
            XGetWindowAttributes(client.Connection(), id, &attributes) == 0 &&
            static_cast<int>(width) >= shown.width && static_cast<int>(height) >= shown.height) {
            newest = id;
        }
    }
    return newest;
}

// A pixmap's width and height, or 0 and 0 when there is no such pixmap.
inline std::pair<unsigned int, unsigned int> PixmapSize(const XClient& client,
                                                        unsigned long pixmap) {
    Window root;
    int x, y;
    unsigned int width = 0, height = 0, border, depth;
    if (XGetGeometry(client.Connection(), pixmap, &root, &x, &y, &width, &height, &border,
                     &depth) == 0) {
        return {0, 0};
    }
    return {width, height};
}

// An event of this type for the window, as the toolkit's queue would hold it.
inline XEvent EventFor(int type, const SimpleWindow& window) {
    XEvent event = {};
    event.type = type;
    event.xany.display = display;
    event.xany.window = WinManager.GetWindow(&window);
    return event;
}

// A configure notification that reports this geometry of the window, in pixels.
inline XEvent ConfigureNotifyFor(const SimpleWindow& window, int x, int y, int width, int height) {
    XEvent event = EventFor(ConfigureNotify, window);
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    return event;
}

// Runs a statement with the standard output captured, and returns what it wrote.
template <typename Action> std::string StdoutOf(Action action) {
    testing::internal::CaptureStdout();
    action();
    std::cout.flush();
    return testing::internal::GetCapturedStdout();
}

// The same for the standard error stream.
template <typename Action> std::string StderrOf(Action action) {
    testing::internal::CaptureStderr();
    action();
    std::cerr.flush();
    return testing::internal::GetCapturedStderr();
}

#endif
