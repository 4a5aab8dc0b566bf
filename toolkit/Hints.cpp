// The hints' texts and their once-only bookkeeping. They are written with C's stdio, which is
// ready even while static objects are being built, as a global window's constructor is.
#include "Hints.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "ColourPixels.h"
#include "Colours.h"
#include "Wait.h"

namespace quillby {

namespace {

// Composes hints for common mistakes and passes them to Hint(), which drops a line while hints are
// quiet, when the environment turns them off, or when the same operation and kind came before. The
// checks on values answer for the value itself, so a bad one returns true even if its line was
// dropped. The Note functions only store window and frame state in the variables below, which
// later calls consult. The explanation of a missing display bypasses Hint() and is written each
// time.
int QuietDepth = 0;
// Never reset, so a window that was opened and closed again also rules out the hint about no
// window.
bool AnyWindowOpened = false;
bool LastWindowClosed = false;
// Means something only while LastWindowClosed is true.
uint32_t LastWindowClosedAt = 0;
constexpr uint32_t StillRunningMilliseconds = 1000;
const char* MainFrame = nullptr;

bool HintsOn() {
    // Read once, at the first call; later changes to the environment have no effect. Only the
    // exact text "0" turns hints off, so an empty value leaves them on.
    static const bool On = [] {
        const char* setting = std::getenv("QUILLBY_HINTS");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return On;
}

} // namespace

bool HintsAreOn() {
    return HintsOn();
}

namespace {

// Writes the line unless this operation has had a hint of this kind already.
void Hint(const char* operation, const char* kind, const std::string& text) {
    // Local to the function so that it is built at first use, even when a global object's
    // constructor gives the hint.
    static std::set<std::string> Given;
    // The insertion comes last on purpose: a hint dropped for quiet leaves no key behind and can
    // still be given later. The key joins both parts, as in "Open/off the screen".
    if (QuietDepth > 0 || !HintsOn() || !Given.insert(std::string(operation) + '/' + kind).second) {
        return;
    }
    const std::string line = "Quillby hint: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

std::string Number(float value) {
    // A stream prints 2.5 as "2.5", where std::to_string would give "2.500000".
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string Point(const Position& point) {
    return "(" + Number(point.GetXDistance()) + ", " + Number(point.GetYDistance()) + ")";
}

bool NotFinite(const char* operation, float value) {
    if (std::isfinite(value)) {
        return false;
    }
    Hint(operation, "not finite",
         std::string(operation) + " was given " + Number(value) +
             " centimetres: give it finite numbers (a division by zero makes inf or nan).");
    return true;
}

} // namespace

// Stops at the first bad value, so the hint shows that one.
bool HintIfNotFinite(const char* operation, std::initializer_list<float> centimetres) {
    for (float value : centimetres) {
        if (NotFinite(operation, value)) {
            return true;
        }
    }
    return false;
}

bool HintIfNotFinite(const char* operation, const Position* points, int count) {
    // A null array or a count of zero or less is never read and gives false.
    for (int i = 0; points != nullptr && i < count; ++i) {
        if (HintIfNotFinite(operation, {points[i].GetXDistance(), points[i].GetYDistance()})) {
            return true;
        }
    }
    return false;
}

// Y grows downwards, so a smaller y is above. Equal coordinates pass. With a first corner (3, 3)
// and a second (1, 5) only left is true, and the text says "left of". Comparisons with nan are
// false, so nan passes here and needs HintIfNotFinite.
bool HintIfReversed(const char* operation, const Position& first, const Position& second) {
    const bool left = second.GetXDistance() < first.GetXDistance();
    const bool above = second.GetYDistance() < first.GetYDistance();
    if (!left && !above) {
        return false;
    }
    const char* where = left && above ? "left of and above" : left ? "left of" : "above";
    // HintIfNegative uses the same kind, so an operation that calls both gives only one of the two
    // hints.
    Hint(operation, "negative size",
         std::string(operation) + "'s second corner " + Point(second) + " is " + where +
             " the first " + Point(first) + ": give the upper-left corner first.");
    return true;
}

bool HintIfNegative(const char* operation, float width, float height) {
    if (width >= 0 && height >= 0) {
        return false;
    }
    // When both are negative only the width is named: -2 by -3 reports a width of -2 cm.
    const bool wide = width < 0;
    Hint(operation, "negative size",
         std::string(operation) + " was given a " + (wide ? "width" : "height") + " of " +
             Number(wide ? width : height) + " cm: give a positive " +
             (wide ? "width, measured to the right." : "height, measured downwards."));
    return true;
}

// Returns false only for a colour that can be drawn. Names are dealt with before the last message,
// which prints the colour as a number.
bool HintIfUnknownColor(const char* operation, const color& colour) {
    if (quillby::DrawsColour(colour)) {
        return false;
    }
    if (const std::string* name = quillby::UnknownColourName(colour)) {
        Hint(operation, "unknown colour name",
             std::string(operation) + " was given NamedColor(\"" + *name +
                 "\"), a name the X colour database does not have, and draws nothing: use a "
                 "name such as \"orange\" or \"sky blue\", or Rgb(red, green, blue).");
        return true;
    }
    if (quillby::IsNamedColour(colour)) {
        // A name not yet looked up: the display is not open, so nothing is drawn anyway.
        return true;
    }
    Hint(operation, "unknown colour",
         std::string(operation) + " was given color(" + std::to_string(static_cast<int>(colour)) +
             "), which is none of the eight, and draws nothing: use Black, White, Red, Green, "
             "Blue, Yellow, Cyan or Magenta.");
    return true;
}

void HintInvalidText(const char* operation) {
    Hint(operation, "not UTF-8",
         std::string(operation) +
             " was given text that is not UTF-8: each bad byte sequence is drawn as U+FFFD (a "
             "question mark in a diamond); save the program's source file as UTF-8.");
}

void HintNeverOpened(const char* operation, const std::string& title) {
    Hint(operation, "never opened",
         std::string(operation) + " on window \"" + title +
             "\", which was never opened, draws nothing: call its Open() first.");
}

// The kind is part of the once-only key, so a caller that puts a name into it gets one hint for
// each name.
void HintOnce(const char* operation, const std::string& kind, const std::string& text) {
    Hint(operation, kind.c_str(), text);
}

bool HintIfTooManyCorners(const char* operation, size_t corners, size_t most) {
    if (corners <= most) {
        return false;
    }
    Hint(operation, "too many corners",
         std::string(operation) + " was given " + std::to_string(corners) +
             " corners, more than this X server takes in one drawing, and draws nothing: give "
             "it at most " +
             std::to_string(most) + ".");
    return true;
}

// The operation is a fixed word and the title is not in the key, so one such hint is given per
// program, not per window.
void HintBeyondTheCopy(const std::string& title, float screenWidth, float screenHeight) {
    Hint("drawing", "beyond the copy",
         "window \"" + title + "\" is drawn on beyond " + Number(screenWidth) + " cm across or " +
             Number(screenHeight) +
             " cm down, the screen's size: the window keeps no copy of that part, so it is "
             "lost when the window is covered; keep windows smaller than the screen.");
}

void HintNullText(const char* operation) {
    Hint(operation, "null text",
         std::string(operation) +
             " was given a null pointer for its text and draws nothing: give it a text, such as "
             "\"Hello\", or a std::string.");
}

void HintIfOffScreen(const std::string& title, float x, float y, float width, float height,
                     float screenWidth, float screenHeight) {
    // On a screen of 50 by 30 cm, a width of 60 gives the plain hint, and a width of 800, being
    // over 100, adds the remark about pixels.
    if (width > screenWidth || height > screenHeight) {
        // Far larger than the screen, it was most likely measured in pixels.
        const bool pixels = width > 2 * screenWidth || height > 2 * screenHeight;
        Hint("Open", "larger than the screen",
             "window \"" + title + "\" is " + Number(width) + " by " + Number(height) +
                 " cm, larger than the screen (" + Number(screenWidth) + " by " +
                 Number(screenHeight) +
                 " cm): " + (pixels ? "sizes are in centimetres, not pixels; " : "") +
                 "what lies beyond the screen is not kept when the window is covered.");
    }
    // Touching an edge counts as off: at x = -5 a window 5 cm wide ends at 0 and shows nothing.
    // This hint has its own kind, so an oversized window can get both.
    if (x >= screenWidth || y >= screenHeight || x + width <= 0 || y + height <= 0) {
        Hint("Open", "off the screen",
             "window \"" + title + "\" at (" + Number(x) + ", " + Number(y) +
                 ") cm lies wholly off the screen, which ends at (" + Number(screenWidth) + ", " +
                 Number(screenHeight) + ") cm: give a place inside that, such as Position(1, 1).");
    }
}

// Only the address is kept and compared; what it points to is never read.
void NoteMainFrame(const char* frame) {
    MainFrame = frame;
}

bool DeclaredInAFunction(const void* object) {
    // The stack grows down: a callee's frame lies below main's.
    const char here = 0;
    const uintptr_t at = reinterpret_cast<uintptr_t>(object);
    // The object must lie strictly between this call's frame and main's. With here at 0x7000 and
    // main at 0x7f00, an object at 0x7800 gives true. Until main's frame is noted the answer is
    // false.
    return MainFrame != nullptr && at > reinterpret_cast<uintptr_t>(&here) &&
           at < reinterpret_cast<uintptr_t>(MainFrame);
}

void HintWindowDeclaredInAFunction(const std::string& title) {
    Hint("SimpleWindow", "declared in a function",
         "window \"" + title +
             "\" closed as soon as the function that declared it returned: declare windows "
             "outside every function, above ApiMain.");
}

// Only starts the clock; opening another window before the hint is due cancels it.
void NoteLastWindowClosedDuringApiMain() {
    LastWindowClosed = true;
    LastWindowClosedAt = quillby::GetMonotonicMilliseconds();
}

void HintIfApiMainGoesOnWithoutWindows() {
    // A window closed at 5000 gives no hint at 5999 and gives it from 6000 on. The flag stays set
    // afterwards, and Hint() keeps later calls from repeating the line.
    if (!LastWindowClosed ||
        quillby::GetMonotonicMilliseconds() - LastWindowClosedAt < StillRunningMilliseconds) {
        return;
    }
    Hint("ApiMain", "still running",
         "the last window was closed while ApiMain is still running, and the program ends only "
         "when ApiMain returns: let ApiMain return after opening the windows, and do the rest "
         "in callbacks.");
}

void NoteWindowOpened() {
    AnyWindowOpened = true;
    // Without this, a program that closes one window and opens another would be told that its last
    // window is gone.
    LastWindowClosed = false;
}

void HintNoWindowAfterApiMain() {
    if (!AnyWindowOpened) {
        Hint("ApiMain", "no window",
             "ApiMain returned with no window open, so the program ends now: open one in "
             "ApiMain, for example w.Open().");
    }
}

// A count rather than a flag, so that when such objects nest, hints stay quiet until the outermost
// one ends.
QuietHints::QuietHints() {
    ++QuietDepth;
}

QuietHints::~QuietHints() {
    --QuietDepth;
}

void ExplainMissingDisplay() {
    const char* name = std::getenv("DISPLAY");
    // With DISPLAY set to something, the failure has another cause and this advice would mislead.
    if (name != nullptr && name[0] != '\0') {
        return;
    }
    // Uses the name the program was started by, so the command can be copied: "./cat" gives
    // "xvfb-run -a ./cat".
    const std::string line = "DISPLAY is not set: run the program in a graphical session, or on a "
                             "virtual display with xvfb-run -a " +
                             std::string(program_invocation_name) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace quillby
