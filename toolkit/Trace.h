// The drawing log: with QUILLBY_TRACE naming a file, every drawing call a program makes is
// written to it as one JSON line (operation, window, positions in centimetres, colours,
// text), so that a grader can tell what was drawn where. Unset, it writes nothing and costs
// a test. Not installed.
#ifndef QUILLBY_TRACE_H
#define QUILLBY_TRACE_H

#include <cstddef>
#include <string>

#include "Constants.h"
#include "position.h"

namespace quillby {

// The window a call draws on, as the log names it.
struct TracedWindow {
    const std::string& Title;
    float Width;
    float Height;
};

// A shape's outline of its own, and its fill unless that is null.
struct TracedOutline {
    const color* Fill;
    int Outline;
    float Thickness;
};

// How a text is drawn past WindowFont's one line on its block: its size (0: WindowFont),
// bold, with or without its block, and at its upper-left corner rather than centred.
struct TracedText {
    float Size;
    bool Bold;
    bool Block;
    bool AtCorner;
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
    // The same shapes with an outline of their own.
    Traced(const char* operation, const TracedWindow& window, const Position& first,
           const Position& second, const TracedOutline& outline);
    Traced(const TracedWindow& window, const Position* points, int count,
           const TracedOutline& outline);
    // "clear".
    Traced(const TracedWindow& window, int colour);
    // A text drawn otherwise than WindowFont's one line on its block; background is ignored
    // when it has no block.
    Traced(const TracedWindow& window, const Position& position, const std::string& text,
           int foreground, int background, const TracedText& look);
    // A picture turned (mirrored and upsideDown false) or flipped (degrees 0), with the place
    // and size of its upper-left corner as it lies unturned.
    Traced(const TracedWindow& window, const Position& upperLeft, const Position& size,
           float degrees, bool mirrored, bool upsideDown);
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
