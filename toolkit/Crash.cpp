// The crash line. The signal handler only copies preformatted text into a static buffer and
// writes it with write(2), so that it is safe to run whatever state the program is in.
#include "Crash.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "Hints.h"
#include "StderrLine.h"
#include "Watchdog.h"

namespace {

constexpr size_t TitleRoom = 60;
struct Running {
    const char* What;
    bool HasTitle;
    char Title[TitleRoom + 4];
    // When it began, in seconds on the monotonic clock.
    time_t Began;
};
// Callbacks nest only through the pump: a few levels are all a program reaches.
constexpr int DeepestKept = 16;
Running Callbacks[DeepestKept];
volatile sig_atomic_t Depth = 0;

// The program's name for the advice, copied at start-up.
char Program[256] = "./program";
// The stack's extent, for telling a stack overflow from another bad access.
uintptr_t StackTop = 0;
uintptr_t StackBottom = 0;
volatile sig_atomic_t Explained = 0;

const int Caught[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction Previous[sizeof Caught / sizeof Caught[0]];
alignas(16) char HandlerStack[64 * 1024];

using Line = quillby::StderrLine;

// "in the timer callback of window "Clock"", "in ApiMain", or outside every callback.
void AddWhere(Line& line) {
    const int depth = Depth;
    if (depth <= 0) {
        line << "outside the program's callbacks";
        return;
    }
    const Running& top = Callbacks[(depth > DeepestKept ? DeepestKept : depth) - 1];
    line << "in " << top.What;
    if (top.HasTitle) {
        line << " of window \"" << top.Title << "\"";
    }
}

void CopyClean(char* target, size_t room, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0' && i < room; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        target[i] = c < ' ' || c == '"' || c == 127 ? '?' : text[i];
    }
    if (text[i] != '\0') {
        std::memcpy(target + i, "...", 3);
        i += 3;
    }
    target[i] = '\0';
}

bool InStack(const void* address) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    return StackBottom != 0 && at >= StackBottom && at <= StackTop;
}

const char* SignalInWords(int number, const siginfo_t* info) {
    switch (number) {
    case SIGSEGV:
        if (info != nullptr && InStack(info->si_addr)) {
            return "a function that calls itself without end, until the stack ran out (SIGSEGV)";
        }
        return "a null or dangling pointer, or an index past the end of an array (SIGSEGV)";
    case SIGBUS:
        return "a pointer to memory that is not there (SIGBUS)";
    case SIGFPE:
        return "a division by zero (SIGFPE)";
    case SIGILL:
        return "an illegal instruction, as a function that should return a value and does not "
               "may run into (SIGILL)";
    default:
        return "abort() was called, as a failed assert does (SIGABRT)";
    }
}

void OnCrash(int number, siginfo_t* info, void*) {
    if (Explained == 0) {
        Explained = 1;
        Line line;
        line << "Quillby: the program crashed ";
        AddWhere(line);
        line << ": " << SignalInWords(number, info)
             << "; to see the line, run: gdb -batch -ex run -ex bt " << Program;
        line.Write();
    }
    // Ends as it would have without this handler: the signal, raised again, is delivered with
    // the disposition it had before once the handler returns.
    for (size_t i = 0; i < sizeof Caught / sizeof Caught[0]; ++i) {
        if (Caught[i] == number) {
            sigaction(number, &Previous[i], nullptr);
        }
    }
    raise(number);
}

std::string Clean(const std::string& text, size_t room) {
    std::string clean;
    for (size_t i = 0; i < text.size() && i < room; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        clean += c < ' ' || c == 127 ? ' ' : text[i];
    }
    return text.size() > room ? clean + "..." : clean;
}

// The exception's type in C++'s own words, and its what() when it has one.
std::string DescribeException() {
    std::string type = "an unknown type";
    if (const std::type_info* info = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* readable = abi::__cxa_demangle(info->name(), nullptr, nullptr, &status);
        type = status == 0 && readable != nullptr ? readable : info->name();
        std::free(readable);
    }
    std::string what;
    try {
        throw;
    } catch (const std::exception& exception) {
        what = " (\"" + Clean(exception.what(), 200) + "\")";
    } catch (...) {
    }
    return type + what;
}

void OnUncaughtException() {
    Line line;
    line << "Quillby: the program crashed ";
    AddWhere(line);
    if (std::current_exception() != nullptr) {
        const std::string exception = DescribeException();
        line << ": it threw " << exception.c_str()
             << ", which nothing caught; catch it there, or to see where it was thrown, run: "
                "gdb -batch -ex \"catch throw\" -ex run -ex bt "
             << Program;
    } else {
        line << ": std::terminate was called; to see the line, run: gdb -batch -ex run -ex bt "
             << Program;
    }
    Explained = 1;
    line.Write();
    std::abort();
}

time_t MonotonicSeconds() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

void Push(const char* what, const char* title) {
    const int depth = Depth;
    if (depth < DeepestKept) {
        Running& running = Callbacks[depth];
        running.What = what;
        running.HasTitle = title != nullptr;
        if (title != nullptr) {
            CopyClean(running.Title, TitleRoom, title);
            running.Began = MonotonicSeconds();
        }
    }
    Depth = depth + 1;
    quillby::NoteCallbackBegun(what, title);
}

// Ctrl-C inside a window's callback says which one, and for how long it had run; the program
// then ends by the signal, as it would have.
struct sigaction PreviousInterrupt;
void OnInterrupt(int number) {
    const int depth = Depth;
    if (depth > 0 && depth <= DeepestKept && Callbacks[depth - 1].HasTitle) {
        const Running& top = Callbacks[depth - 1];
        char seconds[24];
        size_t length = 0;
        for (time_t left = MonotonicSeconds() - top.Began; length == 0 || left > 0; left /= 10) {
            seconds[length++] = static_cast<char>('0' + left % 10);
        }
        char digits[24];
        for (size_t i = 0; i < length; ++i) {
            digits[i] = seconds[length - 1 - i];
        }
        digits[length] = '\0';
        Line line;
        line << "Quillby hint: Ctrl-C stopped the program in " << top.What << " of window \""
             << top.Title << "\", which had been running for " << digits << " s.";
        line.Write();
    }
    sigaction(number, &PreviousInterrupt, nullptr);
    raise(number);
}

} // namespace

namespace quillby {

void InstallCrashReport() {
    CopyClean(Program, sizeof Program - 4, program_invocation_name);
    int here = 0;
    StackTop = reinterpret_cast<uintptr_t>(&here) + 64 * 1024;
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < StackTop) {
        // The guard pages below the stack count too.
        const uintptr_t reach = static_cast<uintptr_t>(limit.rlim_cur) + 1024 * 1024;
        StackBottom = reach < StackTop ? StackTop - reach : 1;
    }
    stack_t alternate = {};
    alternate.ss_sp = HandlerStack;
    alternate.ss_size = sizeof HandlerStack;
    sigaltstack(&alternate, nullptr);
    for (size_t i = 0; i < sizeof Caught / sizeof Caught[0]; ++i) {
        struct sigaction action = {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (sigaction(Caught[i], nullptr, &Previous[i]) == 0 && Previous[i].sa_handler != SIG_IGN) {
            sigaction(Caught[i], &action, nullptr);
        }
    }
    std::set_terminate(OnUncaughtException);
    struct sigaction interrupt = {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    if (quillby::HintsAreOn() && sigaction(SIGINT, nullptr, &PreviousInterrupt) == 0 &&
        PreviousInterrupt.sa_handler == SIG_DFL) {
        sigaction(SIGINT, &interrupt, nullptr);
    }
}

RunningCallback::RunningCallback(const char* what) {
    Push(what, nullptr);
}

RunningCallback::RunningCallback(const char* what, const std::string& title) {
    Push(what, title.c_str());
}

RunningCallback::~RunningCallback() {
    Depth = Depth - 1;
    quillby::NoteCallbackEnded();
}

} // namespace quillby
