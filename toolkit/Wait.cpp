// The bounded waits: on the display connection, and on the clock that no one can set.
#include "Private.h"

#include "Wait.h"

#include <cerrno>

#include <poll.h>
#include <time.h>

#include "Backend.h"
#include "Connection.h"

namespace quillby {

void ShowPendingDrawing() {
    if (Backend.ShowDrawing != nullptr) {
        Backend.ShowDrawing();
    }
}

void WaitForConnection(int milliseconds) {
    // Writing the output can read events off the socket into the library's own buffers, where
    // poll cannot see them; take them into the queue, and wait only if none came.
    const int queued = XQLength(display);
    if (XEventsQueued(display, QueuedAfterFlush) > queued) {
        return;
    }
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    while (poll(&connection, 1, milliseconds) < 0 && errno == EINTR) {
    }
}

uint32_t GetMonotonicMilliseconds() {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) == -1) {
        return 0;
    }
    return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
}

} // namespace quillby
