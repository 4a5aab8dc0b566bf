// The drawing log: with QUILLBY_TRACE naming a file, every drawing call a program makes is
// written to it as one JSON line (operation, window, positions in centimetres, colours,
// text), so that a grader can tell what was drawn where. Unset, it writes nothing and costs
// a test. Not installed.
#ifndef QUILLBY_TRACE_H
#define QUILLBY_TRACE_H

#include <cstddef>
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

// For the calls that draw on no window (the sounds), which their own units log: whether the
// log is on, a line of the operation and its fields (",\"name\":value" each), and the log's
// forms of a text (a JSON string) and of a number.
bool Tracing();
void TraceCall(const char* operation, const std::string& fields);
std::string TraceText(const std::string& text);
std::string TraceNumber(float value);

} // namespace quillby

#endif
