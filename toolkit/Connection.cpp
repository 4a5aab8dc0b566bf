// The connection's state that every unit reads, the wait on the connection, the clocks and
// giving up.
#include "Private.h"

#include "Connection.h"

#include <cerrno>
#include <iostream>

#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include "Miscellaneous.h"

_XDisplay* display = nullptr;
int ScreenNbr = 0;
float PixelsPerCentimeter = 1.0f;
unsigned long ColorTable[8];
unsigned long ButtonColorTable[3];

const char* ColorName[8] = {"black", "white",   "red1",  "green1",
                            "blue1", "yellow1", "cyan1", "magenta1"};
const char* SecondChoiceColors[8] = {"black", "white",   "red2",  "green2",
                                     "blue2", "yellow2", "cyan2", "magenta2"};
const char* ButtonColorName[3] = {"gray85", "gray92", "gray41"};
const char* SecondChoiceButtonColors[3] = {"gray86", "gray93", "gray42"};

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

namespace {
bool GaveUp = false;
} // namespace

void GiveUp() {
    GaveUp = true;
    Terminate();
}

bool ToolkitGaveUp() {
    return GaveUp;
}

uint32_t GetMilliseconds() {
    static uint32_t LastGoodTime = 0;
    struct timeval now;
    if (gettimeofday(&now, nullptr) == -1) {
        std::cout << "A clock error occured\n";
        GiveUp();
        return LastGoodTime;
    }
    LastGoodTime =
        static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
    return LastGoodTime;
}

uint32_t GetMonotonicMilliseconds() {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) == -1) {
        return 0;
    }
    return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
}

long MaxRequestUnits() {
    const long extended = XExtendedMaxRequestSize(display);
    return extended > 0 ? extended : XMaxRequestSize(display);
}
