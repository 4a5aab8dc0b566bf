// The line that explains a crash: which callback of which window (or ApiMain) was running when
// a signal or an uncaught exception ended the program, what happened and what to try. The
// program still ends as it would have: the signal is raised again, an exception aborts. Not
// installed.
#ifndef QUILLBY_CRASH_H
#define QUILLBY_CRASH_H

#include <string>

namespace quillby {

// Installs the signal handlers (on a stack of their own, so that a stack overflow is explained
// too) and the handler for an exception that nothing catches. main calls it first.
void InstallCrashReport();

// While one lives, a crash is said to have happened in this callback ("the timer callback") of
// the window with this title, or, with no title, in what alone (ApiMain). They nest.
class RunningCallback {
public:
    explicit RunningCallback(const char* what);
    RunningCallback(const char* what, const std::string& title);
    ~RunningCallback();
    RunningCallback(const RunningCallback&) = delete;
    RunningCallback& operator=(const RunningCallback&) = delete;
};

} // namespace quillby

#endif
