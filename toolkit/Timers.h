// The timers that Every and After make: any number a window, each with its own period and
// callback, kept in one heap by the time each is due, so that a poll costs what is due, not
// what exists. Not installed.
#ifndef QUILLBY_TIMERS_H
#define QUILLBY_TIMERS_H

#include <functional>
#include <string>

class SimpleWindow;

namespace quillby {

// Makes a timer of the window (titled so for the crash line) that calls the callback every period
// milliseconds (repeats) or once after them; returns its number, never 0 and never given again. A
// timer of a window that is not open starts counting when the window opens.
int AddTimer(const SimpleWindow* window, const std::string& title, double milliseconds,
             bool repeats, std::function<void()> callback);
// Stops the window's timer of this number; false when it has none of that number running.
bool StopTimer(const SimpleWindow* window, int number);
// Starts the timers made while the window was not open; Open calls it.
void StartWaitingTimers(const SimpleWindow* window);
// Stops every timer of the window; Close and the destructor call it.
void StopWindowTimers(const SimpleWindow* window);
// Calls the callback of each timer due now, earliest first; a repeating timer's next time is
// its due time plus its period, so that ticks keep their rate on average, and a poll that came
// more than a period late makes one tick, not a burst.
void FireDueTimers();
// Milliseconds until the earliest timer is due, rounded up; -1 when none is running.
long MillisecondsToNextDueTimer();

} // namespace quillby

#endif
