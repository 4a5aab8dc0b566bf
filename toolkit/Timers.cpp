// The timers of Every and After: records by number, and a min-heap of due times. A stopped
// timer leaves its heap entry behind, to be dropped when it comes up; when such entries are the
// greater part of the heap it is rebuilt, so that it stays the size of what runs.
#include "Private.h"

#include "Timers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <time.h>

#include "Crash.h"
#include "Hints.h"
#include "WindowManagerState.h"

namespace quillby {

namespace {

struct TimerRecord {
    const SimpleWindow* Window;
    std::string Title;
    double Period;
    bool Repeats;
    // Shared, so that a callback that stops its own timer runs to its end.
    std::shared_ptr<const std::function<void()>> Callback;
    // Waiting for its window to open: it has no entry in the heap.
    bool Waiting;
    double Due;
    // Changes at each scheduling, so that an entry of an earlier one is known as stale.
    unsigned Generation;
};

struct DueEntry {
    double Due;
    int Number;
    unsigned Generation;
};

// The heap's order: the earliest due on top.
bool LaterThan(const DueEntry& left, const DueEntry& right) {
    return left.Due > right.Due;
}

// Made at the first use and never destroyed: a global window's destructor, run among the
// other static objects' after main, stops its timers here.
struct TimerTable {
    std::unordered_map<int, TimerRecord> Records;
    std::vector<DueEntry> Heap;
};
TimerTable& Table() {
    static TimerTable* const table = new TimerTable;
    return *table;
}
std::unordered_map<int, TimerRecord>& Records = Table().Records;
std::vector<DueEntry>& Heap = Table().Heap;
size_t StaleEntries = 0;
int LastNumber = 0;

// Milliseconds on the monotonic clock, with their fraction.
double Now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Schedule(int number, TimerRecord& record, double due) {
    record.Waiting = false;
    record.Due = due;
    ++record.Generation;
    Heap.push_back({due, number, record.Generation});
    std::push_heap(Heap.begin(), Heap.end(), LaterThan);
}

bool IsLive(const DueEntry& entry) {
    const auto record = Records.find(entry.Number);
    return record != Records.end() && !record->second.Waiting &&
           record->second.Generation == entry.Generation;
}

// One entry more has no timer behind it; past half the heap, only the live ones are kept.
void NoteStale() {
    ++StaleEntries;
    if (StaleEntries > 32 && StaleEntries * 2 > Heap.size()) {
        Heap.erase(std::remove_if(Heap.begin(), Heap.end(),
                                  [](const DueEntry& entry) { return !IsLive(entry); }),
                   Heap.end());
        std::make_heap(Heap.begin(), Heap.end(), LaterThan);
        StaleEntries = 0;
    }
}

// The first due time after now in the timer's rhythm; a 0 ms timer is due at the next poll.
double NextDue(double due, double period, double now) {
    if (period <= 0.0) {
        return now;
    }
    const double next = due + period;
    if (next > now) {
        return next;
    }
    return due + (std::floor((now - due) / period) + 1.0) * period;
}

} // namespace

int AddTimer(const SimpleWindow* window, const std::string& title, double milliseconds,
             bool repeats, std::function<void()> callback) {
    const int number = ++LastNumber;
    TimerRecord& record = Records[number];
    record.Window = window;
    record.Title = title;
    record.Period = milliseconds;
    record.Repeats = repeats;
    record.Callback = std::make_shared<const std::function<void()>>(std::move(callback));
    record.Waiting = true;
    record.Generation = 0;
    if (WinManager.IsRegistered(window)) {
        Schedule(number, record, Now() + milliseconds);
    }
    return number;
}

bool StopTimer(const SimpleWindow* window, int number) {
    const auto record = Records.find(number);
    if (record == Records.end() || record->second.Window != window) {
        return false;
    }
    const bool scheduled = !record->second.Waiting;
    Records.erase(record);
    if (scheduled) {
        NoteStale();
    }
    return true;
}

void StartWaitingTimers(const SimpleWindow* window) {
    const double now = Now();
    for (auto& [number, record] : Records) {
        if (record.Window == window && record.Waiting) {
            Schedule(number, record, now + record.Period);
        }
    }
}

void StopWindowTimers(const SimpleWindow* window) {
    for (auto record = Records.begin(); record != Records.end();) {
        if (record->second.Window != window) {
            ++record;
            continue;
        }
        const bool scheduled = !record->second.Waiting;
        record = Records.erase(record);
        if (scheduled) {
            NoteStale();
        }
    }
}

void FireDueTimers() {
    if (Heap.empty()) {
        return;
    }
    // Only what is due when the poll begins: a 0 ms timer made or rescheduled by a callback
    // waits for the next poll.
    const double now = Now();
    std::vector<DueEntry> due;
    while (!Heap.empty() && Heap.front().Due <= now) {
        std::pop_heap(Heap.begin(), Heap.end(), LaterThan);
        const DueEntry entry = Heap.back();
        Heap.pop_back();
        if (IsLive(entry)) {
            due.push_back(entry);
        } else if (StaleEntries > 0) {
            --StaleEntries;
        }
    }
    for (const DueEntry& entry : due) {
        // An earlier callback of this poll may have stopped it, or closed its window.
        const auto found = Records.find(entry.Number);
        if (found == Records.end() || found->second.Generation != entry.Generation) {
            continue;
        }
        TimerRecord& record = found->second;
        if (!WinManager.IsRegistered(record.Window)) {
            record.Waiting = true;
            continue;
        }
        const std::shared_ptr<const std::function<void()>> callback = record.Callback;
        const std::string title = record.Title;
        if (record.Repeats) {
            Schedule(entry.Number, record, NextDue(record.Due, record.Period, now));
        } else {
            Records.erase(found);
        }
        const RunningCallback running("the timer callback", title);
        (*callback)();
    }
}

long MillisecondsToNextDueTimer() {
    if (Heap.empty()) {
        return -1;
    }
    const double wait = std::ceil(Heap.front().Due - Now());
    return wait <= 0.0 ? 0 : wait >= 2147483647.0 ? 2147483647L : static_cast<long>(wait);
}

} // namespace quillby

namespace {

// The timer's number, or 0 with a hint for a time no timer can keep.
int MakeTimer(const char* operation, const SimpleWindow* window, const std::string& title,
              double milliseconds, bool repeats, std::function<void()> callback) {
    if (!std::isfinite(milliseconds) || milliseconds < 0) {
        std::ostringstream value;
        value << milliseconds;
        HintOnce(operation, "not finite",
                 std::string(operation) + " was given " + value.str() +
                     " milliseconds and makes no timer: give it 0 or more (a division by zero "
                     "makes inf or nan).");
        return 0;
    }
    return AddTimer(window, title, milliseconds, repeats, std::move(callback));
}

} // namespace

int SimpleWindow::Every(double milliseconds, std::function<void()> callback) {
    Data->PumpIfStarting();
    return MakeTimer("Every", this, Data->Title, milliseconds, true, std::move(callback));
}

int SimpleWindow::After(double milliseconds, std::function<void()> callback) {
    Data->PumpIfStarting();
    return MakeTimer("After", this, Data->Title, milliseconds, false, std::move(callback));
}

void SimpleWindow::StopTimer(int number) {
    Data->PumpIfStarting();
    quillby::StopTimer(this, number);
}
