// Hints for the mistakes a beginner makes most: one short line on standard error naming the
// operation, the value and the fix, once per operation and kind of mistake. They change
// nothing the operation does; QUILLBY_HINTS=0 in the environment turns them off. Not
// installed: only the toolkit's own files give hints.
#ifndef QUILLBY_HINTS_H
#define QUILLBY_HINTS_H

#include <initializer_list>
#include <string>

#include "Connection.h"
#include "Constants.h"
#include "position.h"

namespace quillby {

// Each check gives its hint when the value is of no use and then returns true.
bool HintIfNotFinite(const char* operation, std::initializer_list<float> centimetres);
bool HintIfNotFinite(const char* operation, const Position* points, int count);
bool HintIfReversed(const char* operation, const Position& first, const Position& second);
bool HintIfNegative(const char* operation, float width, float height);
// An unknown colour also makes the operation draw nothing.
bool HintIfUnknownColor(const char* operation, const color& colour);
// Text with bytes that are not UTF-8, drawn with U+FFFD in their place.
void HintInvalidText(const char* operation);
void HintNeverOpened(const char* operation, const std::string& title);
// A hint of its own text, once per operation and kind (a picture's hints: once per file).
void HintOnce(const char* operation, const std::string& kind, const std::string& text);

// A polygon of more corners than one request to the server can carry.
bool HintIfTooManyCorners(const char* operation, size_t corners, size_t most);
// A drawing that reaches beyond the screen's size inside a window larger than the screen,
// where the backing copy does not reach.
void HintBeyondTheCopy(const std::string& title, float screenWidth, float screenHeight);
// A null pointer given to RenderText for its text.
void HintNullText(const char* operation);
// A window about to open whose size (centimetres) exceeds the screen's, or that lies wholly
// outside it; the screen's size is given in centimetres too.
void HintIfOffScreen(const std::string& title, float x, float y, float width, float height,
                     float screenWidth, float screenHeight);
// Where main's frame is, for DeclaredInAFunction; main notes it first.
void NoteMainFrame(const char* frame);
// True for an object in the frame of a function that main called, directly or not: a window
// declared inside ApiMain, say, rather than outside every function or made with new.
bool DeclaredInAFunction(const void* object);
// An open window destroyed because the function that declared it returned.
void HintWindowDeclaredInAFunction(const std::string& title);
// The user closed the last window while ApiMain is still running; the hint comes when ApiMain
// is seen still running a second later (a loop that checks for the close has ended by then).
void NoteLastWindowClosedDuringApiMain();
void HintIfApiMainGoesOnWithoutWindows();

// Called when a window opens; ApiMain's hint is for programs that never opened one.
void NoteWindowOpened();
// After ApiMain has returned, when no window is open.
void HintNoWindowAfterApiMain();

// False when QUILLBY_HINTS=0 turns the hints off.
bool HintsAreOn();

// While one lives, no hint is given: an operation built on another gives only its own.
class QuietHints {
public:
    QuietHints();
    ~QuietHints();
    QuietHints(const QuietHints&) = delete;
    QuietHints& operator=(const QuietHints&) = delete;
};

// The second line of the no-display failure, when DISPLAY is unset or empty: how to run the
// program with a display or a virtual one. Not a hint: QUILLBY_HINTS does not silence it.
void ExplainMissingDisplay();

} // namespace quillby

#endif
