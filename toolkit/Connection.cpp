// The connection's state that every unit reads, and the timers' clock.
#include "Private.h"

#include "Connection.h"

#include <iostream>

#include <sys/time.h>

// Plain globals, null or zero at start, sit beside the colour names and a wall-clock reading in
// milliseconds.
_XDisplay* display = nullptr;
int ScreenNbr = 0;
unsigned long ColorTable[8];
unsigned long ButtonColorTable[3];

const char* ColorName[8] = {"black", "white",   "red1",  "green1",
                            "blue1", "yellow1", "cyan1", "magenta1"};
const char* SecondChoiceColors[8] = {"black", "white",   "red2",  "green2",
                                     "blue2", "yellow2", "cyan2", "magenta2"};
// Ordered as ButtonGrey indexes them: face, light edge, dark edge.
const char* ButtonColorName[3] = {"gray85", "gray92", "gray41"};
const char* SecondChoiceButtonColors[3] = {"gray86", "gray93", "gray42"};

uint32_t GetMilliseconds() {
    static uint32_t LastGoodTime = 0;
    struct timeval now;
    if (gettimeofday(&now, nullptr) == -1) {
        std::cout << "A clock error occured\n";
        // Should GiveUp return, callers get the last good reading, or 0 before any.
        GiveUp();
        return LastGoodTime;
    }
    // Unsigned arithmetic wraps at 2^32, about every 49.7 days: 4294968 seconds gives 704.
    LastGoodTime =
        static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
    return LastGoodTime;
}
