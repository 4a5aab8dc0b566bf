// Showing windows, raw Xlib side: what show_quillby.cpp does, written straight on Xlib: the
// windows, the rectangle and the greeting (drawn again on each exposure), "shown", clicks, and
// a loop that sleeps in poll until the connection has input or the timer is due.
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Bench.h"
#include "RawXlib.h"

namespace {

// Creates the windows, which share one graphics context, then runs its own event loop. Each pass
// empties the event queue, reports a tick if one is due, and otherwise sleeps in poll. Drawing
// happens only in answer to exposures, and the first exposure of the last window still waiting
// triggers the report. The loop has no exit of its own.
GC context;
XFontStruct* font;
unsigned long black, white, blue;

void Draw(Window window) {
    const PixelBox box = PixelsBetween(BoxFrom, BoxTo);
    XSetForeground(display, context, blue);
    XFillRectangle(display, window, context, box.X, box.Y, box.Width, box.Height);
    XSetForeground(display, context, black);
    // Drawn after the fill: XDrawRectangle covers one pixel more each way, so a width of 10 spans
    // 11 columns.
    XDrawRectangle(display, window, context, box.X, box.Y, box.Width, box.Height);
    const XPoint text = TextOrigin(font);
    XDrawImageString(display, window, context, text.x, text.y, Text,
                     static_cast<int>(std::strlen(Text)));
}

} // namespace

int main() {
    if (!OpenDisplay()) {
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    black = Colour("black");
    white = Colour("white");
    blue = Colour("blue1");
    font = XLoadQueryFont(display, "9x15");
    XGCValues values;
    values.font = font->fid;
    // XDrawImageString fills the area behind the letters with this background.
    values.background = white;
    context = XCreateGC(display, root, GCFont | GCBackground, &values);

    std::vector<Window> windows;
    const int count = WindowCount();
    for (int i = 0; i < count; ++i) {
        const Window window =
            XCreateSimpleWindow(display, root, Pixels(WindowCorner.X), Pixels(WindowCorner.Y),
                                Pixels(WindowWidth), Pixels(WindowHeight), 0, black, white);
        // Events are selected before mapping, or the first Expose could be missed and the window
        // never counted.
        XSelectInput(display, window, ExposureMask | ButtonPressMask | ButtonReleaseMask);
        XMapWindow(display, window);
        windows.push_back(window);
    }

    std::vector<bool> exposed(windows.size(), false);
    int shown = 0;
    const int interval = TimerInterval();
    uint32_t lastTick = WallMilliseconds();
    uint32_t periodStart = lastTick;
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        // Emptied before poll, because events Xlib has already read into its queue no longer make
        // the connection readable. XPending also flushes the requests still waiting to go out.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const auto found = std::find(windows.begin(), windows.end(), event.xany.window);
            if (found == windows.end()) {
                continue;
            }
            // One exposure can arrive as several events, counted down 2, 1, 0; drawing at 0
            // repaints the whole window once.
            if (event.type == Expose && event.xexpose.count == 0) {
                Draw(*found);
                const auto index = static_cast<size_t>(found - windows.begin());
                if (!exposed[index]) {
                    exposed[index] = true;
                    if (++shown == count) {
                        XSync(display, False);
                        ReportShown();
                    }
                }
            } else if (event.type == ButtonRelease) {
                ReportClick();
            }
        }
        int timeout = -1;
        if (interval > 0) {
            // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32
            // ms.
            const uint32_t elapsed = WallMilliseconds() - periodStart;
            if (elapsed >= static_cast<uint32_t>(interval)) {
                const uint32_t now = WallMilliseconds();
                ReportLateness(lastTick, now, interval);
                lastTick = now;
                // Read again so that the time spent reporting isn't charged to the next period.
                periodStart = WallMilliseconds();
                continue;
            }
            // Here elapsed is below interval, so the wait is positive: 50 less 20 leaves 30 ms.
            // Without a timer it stays -1, and poll waits for input alone.
            timeout = interval - static_cast<int>(elapsed);
        }
        poll(&connection, 1, timeout);
    }
}
