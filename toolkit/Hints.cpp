// The hints' texts and their once-only bookkeeping. They are written with C's stdio, which is
// ready even while static objects are being built, as a global window's constructor is.
#include "Hints.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "Colours.h"

namespace {

int QuietDepth = 0;
bool AnyWindowOpened = false;

bool HintsOn() {
    static const bool On = [] {
        const char* setting = std::getenv("QUILLBY_HINTS");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return On;
}

// Writes the line unless this operation has had a hint of this kind already.
void Hint(const char* operation, const char* kind, const std::string& text) {
    static std::set<std::string> Given;
    if (QuietDepth > 0 || !HintsOn() || !Given.insert(std::string(operation) + '/' + kind).second) {
        return;
    }
    const std::string line = "Quillby hint: " + text + "\n";
    std::fputs(line.c_str(), stderr);
}

std::string Number(float value) {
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

bool HintIfNotFinite(const char* operation, std::initializer_list<float> centimetres) {
    for (float value : centimetres) {
        if (NotFinite(operation, value)) {
            return true;
        }
    }
    return false;
}

bool HintIfNotFinite(const char* operation, const Position* points, int count) {
    for (int i = 0; points != nullptr && i < count; ++i) {
        if (HintIfNotFinite(operation, {points[i].GetXDistance(), points[i].GetYDistance()})) {
            return true;
        }
    }
    return false;
}

bool HintIfReversed(const char* operation, const Position& first, const Position& second) {
    const bool left = second.GetXDistance() < first.GetXDistance();
    const bool above = second.GetYDistance() < first.GetYDistance();
    if (!left && !above) {
        return false;
    }
    const char* where = left && above ? "left of and above" : left ? "left of" : "above";
    Hint(operation, "negative size",
         std::string(operation) + "'s second corner " + Point(second) + " is " + where +
             " the first " + Point(first) + ": give the upper-left corner first.");
    return true;
}

bool HintIfNegative(const char* operation, float width, float height) {
    if (width >= 0 && height >= 0) {
        return false;
    }
    const bool wide = width < 0;
    Hint(operation, "negative size",
         std::string(operation) + " was given a " + (wide ? "width" : "height") + " of " +
             Number(wide ? width : height) + " cm: give a positive " +
             (wide ? "width, measured to the right." : "height, measured downwards."));
    return true;
}

bool HintIfUnknownColor(const char* operation, const color& colour) {
    if (quillby::KnownColor(colour)) {
        return false;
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

void NoteWindowOpened() {
    AnyWindowOpened = true;
}

void HintNoWindowAfterApiMain() {
    if (!AnyWindowOpened) {
        Hint("ApiMain", "no window",
             "ApiMain returned with no window open, so the program ends now: open one in "
             "ApiMain, for example w.Open().");
    }
}

QuietHints::QuietHints() {
    ++QuietDepth;
}

QuietHints::~QuietHints() {
    --QuietDepth;
}

void ExplainMissingDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name != nullptr && name[0] != '\0') {
        return;
    }
    const std::string line = "DISPLAY is not set: run the program in a graphical session, or on a "
                             "virtual display with xvfb-run -a " +
                             std::string(program_invocation_name) + "\n";
    std::fputs(line.c_str(), stderr);
}
