// A line for standard error built without allocating and written with write(2) alone, so that a
// signal handler or the watchdog's thread may write it whatever the program's state. Not
// installed.
#ifndef QUILLBY_STDERRLINE_H
#define QUILLBY_STDERRLINE_H

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace quillby {

class StderrLine {
public:
    // Text past the line's room is dropped.
    StderrLine& operator<<(const char* text) {
        while (*text != '\0' && Length < sizeof Text - 1) {
            Text[Length++] = *text++;
        }
        return *this;
    }
    // Writes the line and its newline, going on after an interruption.
    void Write() {
        Text[Length++] = '\n';
        size_t written = 0;
        while (written < Length) {
            const ssize_t count = write(STDERR_FILENO, Text + written, Length - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            written += static_cast<size_t>(count);
        }
    }

private:
    char Text[1024];
    size_t Length = 0;
};

} // namespace quillby

#endif
