// Event-loop benchmark, peer: a raw Xlib program with one window whose loop never blocks.
// When no event is queued it goes straight back to XPending and its timer (set by
// BENCH_TIMER_MS), whose ticks print how late each period ended, in ms, as the toolkit's do.
#include <X11/Xlib.h>

#include <sys/time.h>

#include <cstdint>

#include "Bench.h"

namespace {

// The toolkit's clock: wall-clock milliseconds, modulo 2^32.
uint32_t Milliseconds() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
}

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 400, 40, 350, 140, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    XWindowEvent(display, window, ExposureMask, &event);

    const int interval = TimerInterval();
    uint32_t lastTick = Milliseconds();
    uint32_t periodStart = lastTick;
    ReportReady();
    for (;;) {
        if (XPending(display) > 0) {
            XNextEvent(display, &event);
        }
        // As the toolkit's timer does, the next period starts when the tick has been handled.
        if (interval > 0 && Milliseconds() - periodStart >= static_cast<uint32_t>(interval)) {
            const uint32_t now = Milliseconds();
            ReportLateness(lastTick, now, interval);
            lastTick = now;
            periodStart = Milliseconds();
        }
    }
}
