// The benchmarks' X client: acts on the programs under test and reads back from the server.
// Reads one command a line on standard input and answers each with one line:
//   click X Y           presses button 1 at (X, Y) through XTest and releases it; prints the
//                       monotonic clock in ns just before the release was sent
//   expose X Y W H PX PY covers the rectangle with a window of its own, uncovers it and prints
//                       the ns until the screen's pixel at (PX, PY) is blue again ("-" if
//                       it is not within 2 s)
//   pixmaps PID         prints the bytes of pixmaps the server holds for the process's clients
//   photos N X Y W H    photographs the rectangle N times as fast as it can and prints how
//                       many photographs held more than one colour (a half-drawn frame) and
//                       how many differed from the one before
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Bench.h"

namespace {

Display* display;

unsigned long PixelAt(int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// Polls the pixel until it is (or, with want false, is no longer) the colour; false after 2 s.
bool WaitForPixel(int x, int y, unsigned long colour, bool want) {
    const long long deadline = MonotonicNanoseconds() + 2000000000LL;
    while ((PixelAt(x, y) == colour) != want) {
        if (MonotonicNanoseconds() > deadline) {
            return false;
        }
    }
    return true;
}

void Click(std::istream& arguments) {
    int x = 0;
    int y = 0;
    arguments >> x >> y;
    XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    const long long sent = MonotonicNanoseconds();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    std::printf("%lld\n", sent);
}

void Uncover(std::istream& arguments, unsigned long blue) {
    int x = 0, y = 0, width = 0, height = 0, pixelX = 0, pixelY = 0;
    arguments >> x >> y >> width >> height >> pixelX >> pixelY;
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window cover =
        XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    if (!WaitForPixel(pixelX, pixelY, blue, false)) {
        std::printf("-\n");
        XDestroyWindow(display, cover);
        return;
    }
    const long long start = MonotonicNanoseconds();
    XDestroyWindow(display, cover);
    XFlush(display);
    if (WaitForPixel(pixelX, pixelY, blue, true)) {
        std::printf("%lld\n", MonotonicNanoseconds() - start);
    } else {
        std::printf("-\n");
    }
}

void Pixmaps(std::istream& arguments) {
    long pid = 0;
    arguments >> pid;
    XResClientIdSpec all = {None, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    XResQueryClientIds(display, 1, &all, &count, &ids);
    unsigned long total = 0;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientPid(&ids[i]) == pid) {
            const auto& [asked, length, value] = ids[i];
            unsigned long bytes = 0;
            XResQueryClientPixmapBytes(display, asked.client, &bytes);
            total += bytes;
        }
    }
    XResClientIdsDestroy(count, ids);
    std::printf("%lu\n", total);
}

// Whether the photograph holds more than one colour, looking at every pixel of every third row,
// and its first pixel.
bool Mixed(XImage* image, unsigned long& first) {
    first = XGetPixel(image, 0, 0);
    for (int y = 0; y < image->height; y += 3) {
        for (int x = 0; x < image->width; ++x) {
            if (XGetPixel(image, x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

void Photos(std::istream& arguments) {
    int count = 0, x = 0, y = 0, width = 0, height = 0;
    arguments >> count >> x >> y >> width >> height;
    int mixed = 0;
    int changes = 0;
    unsigned long previous = 0;
    for (int i = 0; i < count; ++i) {
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            continue;
        }
        unsigned long first = 0;
        mixed += Mixed(image, first) ? 1 : 0;
        changes += i > 0 && first != previous ? 1 : 0;
        previous = first;
        XDestroyImage(image);
    }
    std::printf("%d %d\n", mixed, changes);
}

} // namespace

int main() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    XColor blue;
    XColor exact;
    XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), "blue1", &blue,
                     &exact);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream arguments(line);
        std::string command;
        arguments >> command;
        if (command == "click") {
            Click(arguments);
        } else if (command == "expose") {
            Uncover(arguments, blue.pixel);
        } else if (command == "pixmaps") {
            Pixmaps(arguments);
        } else if (command == "photos") {
            Photos(arguments);
        } else {
            std::printf("?\n");
        }
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
