// The watchdog's thread and what the program's thread tells it. Every change to the running
// callbacks moves a generation count on; a generation that stays the same for 3 s while a
// window's callback is innermost means that callback has not returned for 3 s. The thread
// reads a callback's record between two readings of the generation, so it never writes a
// record the program was changing.
#include "Watchdog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "Hints.h"
#include "StderrLine.h"

namespace quillby {

namespace {

constexpr int64_t HangingMilliseconds = 3000;
constexpr long LookEveryNanoseconds = 250 * 1000 * 1000L;
constexpr size_t TitleRoom = 60;
// Callbacks nest only through the pump: a few levels are all a program reaches.
constexpr int DeepestKept = 16;

struct Record {
    std::atomic<const char*> What{nullptr};
    std::atomic<bool> Watched{false};
    std::atomic<char> Title[TitleRoom + 1];
};
Record Records[DeepestKept];
std::atomic<int> Depth{0};
std::atomic<uint64_t> Generation{0};
std::atomic<int> Waiting{0};

enum class Start { NotYet, Running, Never };
Start Started = Start::NotYet;

int64_t Milliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

using Line = quillby::StderrLine;

// What has had its hint: a callback kind and a window title, as the thread saw them.
struct Told {
    const char* What;
    char Title[TitleRoom + 1];
};
Told TellsGiven[32];
size_t TellsCount = 0;

bool AlreadyTold(const char* what, const char* title) {
    for (size_t i = 0; i < TellsCount; ++i) {
        if (TellsGiven[i].What == what && std::strcmp(TellsGiven[i].Title, title) == 0) {
            return true;
        }
    }
    if (TellsCount < sizeof TellsGiven / sizeof TellsGiven[0]) {
        TellsGiven[TellsCount].What = what;
        std::memcpy(TellsGiven[TellsCount].Title, title, TitleRoom + 1);
        ++TellsCount;
    }
    return false;
}

// Says that the innermost callback of this generation hangs, unless it changed meanwhile.
void TellIfStill(uint64_t generation, int depth) {
    const Record& record = Records[depth - 1];
    const char* what = record.What.load(std::memory_order_relaxed);
    const bool watched = record.Watched.load(std::memory_order_relaxed);
    char title[TitleRoom + 1];
    for (size_t i = 0; i <= TitleRoom; ++i) {
        const char c = record.Title[i].load(std::memory_order_relaxed);
        const unsigned char byte = static_cast<unsigned char>(c);
        title[i] = c == '\0' ? '\0' : byte < ' ' || c == '"' || byte == 127 ? '?' : c;
        if (c == '\0') {
            break;
        }
    }
    title[TitleRoom] = '\0';
    std::atomic_thread_fence(std::memory_order_acquire);
    if (Generation.load(std::memory_order_relaxed) != generation || !watched || what == nullptr ||
        AlreadyTold(what, title)) {
        return;
    }
    Line line;
    line << "Quillby hint: " << what << " of window \"" << title
         << "\" has not returned for 3 s: an endless loop? The window cannot redraw or answer "
            "the user until it returns: do a little at each call, and return.";
    line.Write();
}

void* Watch(void*) {
    uint64_t seen = 0;
    bool seenAny = false;
    int64_t since = 0;
    for (;;) {
        const struct timespec pause = {0, LookEveryNanoseconds};
        nanosleep(&pause, nullptr);
        const uint64_t generation = Generation.load(std::memory_order_acquire);
        const int depth = Depth.load(std::memory_order_relaxed);
        const int64_t now = Milliseconds();
        if (!seenAny || generation != seen) {
            seen = generation;
            seenAny = true;
            since = now;
            continue;
        }
        if (depth > 0 && depth <= DeepestKept && Waiting.load() == 0 &&
            now - since >= HangingMilliseconds) {
            TellIfStill(generation, depth);
            // Told or not, this generation is done with.
            seenAny = false;
            since = now;
            while (Generation.load() == generation && Waiting.load() == 0) {
                nanosleep(&pause, nullptr);
            }
        }
    }
    return nullptr;
}

// The thread takes no signal: the program's own thread gets every one, as it did alone.
void StartWatching() {
    Started = Start::Never;
    if (!HintsAreOn()) {
        return;
    }
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, Watch, nullptr) == 0) {
        Started = Start::Running;
    }
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

void NoteCallbackBegun(const char* what, const char* title) {
    if (Started == Start::NotYet && title != nullptr) {
        StartWatching();
    }
    const int depth = Depth.load(std::memory_order_relaxed);
    if (depth < DeepestKept) {
        Record& record = Records[depth];
        record.What.store(what, std::memory_order_relaxed);
        record.Watched.store(title != nullptr, std::memory_order_relaxed);
        size_t i = 0;
        for (; title != nullptr && title[i] != '\0' && i < TitleRoom; ++i) {
            record.Title[i].store(title[i], std::memory_order_relaxed);
        }
        record.Title[i].store('\0', std::memory_order_relaxed);
    }
    Depth.store(depth + 1, std::memory_order_relaxed);
    Generation.fetch_add(1, std::memory_order_release);
}

void NoteCallbackEnded() {
    Depth.store(Depth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    Generation.fetch_add(1, std::memory_order_release);
}

WaitingForTheUser::WaitingForTheUser() {
    Waiting.fetch_add(1);
    Generation.fetch_add(1, std::memory_order_release);
}

WaitingForTheUser::~WaitingForTheUser() {
    Waiting.fetch_sub(1);
    Generation.fetch_add(1, std::memory_order_release);
}

} // namespace quillby
