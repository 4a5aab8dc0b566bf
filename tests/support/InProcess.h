// For test programs that are toolkit applications: this library's ApiMain runs the GoogleTest
// cases while the toolkit is starting up, and the program then ends with the cases' result.
#ifndef QUILLBY_TESTS_INPROCESS_H
#define QUILLBY_TESTS_INPROCESS_H

#include <cstdint>
#include <vector>

#include "XClient.h"

// Runs every test case, with GoogleTest's flags from the command line or the environment
// (--gtest_list_tests, GTEST_FILTER), and ends the process with 0 if all passed. The
// library's ApiMain does only this.
[[noreturn]] void RunTestsAndExit();

// Round-trips the toolkit's connection, so that everything other clients did before is in
// its queue, then pumps once.
void SyncAndPump();

// Round-trips the toolkit's connection, dispatches everything its queue then holds and polls
// the timers, as the main loop does.
void DispatchQueued();

// Dispatches as the main loop does until the condition holds; false if it still does not once
// the timeout is over.
template <class Condition> bool DispatchUntil(Condition condition, int timeoutMs = 3000) {
    return WaitUntil(
        [&] {
            DispatchQueued();
            return condition();
        },
        timeoutMs);
}

// How often the toolkit has called ApiEnd: this library's ApiEnd counts, and stands in for
// the toolkit's default one.
extern int ApiEndCalls;

// A timer callback that counts its calls in Ticks.
extern int Ticks;
int CountTick();

// Waits until the toolkit's own clock, the one its timers read, shows that milliseconds have
// passed since the reading since.
void WaitForToolkitClock(uint32_t since, uint32_t milliseconds);

// Puts each keysym on a key of the server's keyboard that has none, and makes the test's and
// the toolkit's connections read the new mapping.
void MapSpareKeys(const XClient& client, const std::vector<const char*>& names);

#endif
