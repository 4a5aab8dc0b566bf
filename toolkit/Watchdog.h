// The watchdog: a thread of its own that notices a window's callback that has not returned for
// 3 s, and says so once, with a hint, for each callback of each window. It shares only atomics
// with the program's thread, writes with write(2) alone and takes no signal, so a program whose
// callbacks return never notices it. Started at the first window callback, unless the hints are
// off. Not installed.
#ifndef QUILLBY_WATCHDOG_H
#define QUILLBY_WATCHDOG_H

namespace quillby {

// A callback begins: what it is ("the timer callback") and the title of its window, or a null
// title for what the watchdog leaves alone (ApiMain). Nested calls stack.
void NoteCallbackBegun(const char* what, const char* title);
void NoteCallbackEnded();

// While one lives the program waits for the user (an alert is up), and no callback counts as
// hanging; the time of the callback that showed it begins again afterwards.
class WaitingForTheUser {
public:
    WaitingForTheUser();
    ~WaitingForTheUser();
    WaitingForTheUser(const WaitingForTheUser&) = delete;
    WaitingForTheUser& operator=(const WaitingForTheUser&) = delete;
};

} // namespace quillby

#endif
