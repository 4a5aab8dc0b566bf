// The drawing log: with QUILLBY_TRACE naming a file, every drawing call a program makes is
// written to it as one JSON line (operation, window, positions in centimetres, colours,
// text), so that a grader can tell what was drawn where. Unset, it writes nothing and costs
// a test. Not installed.
#ifndef QUILLBY_TRACE_H
#define QUILLBY_TRACE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "position.h"

namespace quillby {

// The window a call draws on, as the log names it.
struct TracedWindow {
    const std::string& Title;
    float Width;
    float Height;
};

// Logs the call when it is made, unless it is made inside another traced call: an operation
// built on another is logged once, as itself.
class Traced {
public:
    // A shape between two corners: "rectangle", "ellipse".
    Traced(const char* operation, const TracedWindow& window, const Position& first,
           const Position& second, int colour, bool border);
    Traced(const TracedWindow& window, const Position& start, const Position& end, int colour,
           float thickness);
    Traced(const TracedWindow& window, const Position* points, int count, int colour, bool border);
    Traced(const TracedWindow& window, const Position& upperLeft, float width, float height);
    // A block of a given size: "bitmap", "picture".
    Traced(const char* operation, const TracedWindow& window, const Position& upperLeft,
           const Position& size);
    Traced(const TracedWindow& window, const Position& centre, const char* text, size_t length,
           int foreground, int background);
    ~Traced();
    Traced(const Traced&) = delete;
    Traced& operator=(const Traced&) = delete;

private:
    bool Outermost;
};

// The sound calls, which draw on no window: each with the sound's number (0 when nothing
// plays) and the time it was made, in milliseconds since the program started.
void TraceSound(const std::string& fileName, float volume, int sound, uint32_t milliseconds);
void TraceTone(float hertz, float length, float volume, int sound, uint32_t milliseconds);
void TraceStopSound(int sound, uint32_t milliseconds);
void TraceStopAllSounds(uint32_t milliseconds);

} // namespace quillby

#endif
