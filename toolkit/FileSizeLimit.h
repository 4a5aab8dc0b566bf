// Writing under a file-size limit (RLIMIT_FSIZE, as quillby-snap --file-size sets it): the
// kernel ends a process that writes past it with SIGXFSZ, unless the signal is ignored, when
// the write fails with EFBIG instead. The toolkit's own writes fail that way and go on. Not
// installed.
#ifndef QUILLBY_FILESIZELIMIT_H
#define QUILLBY_FILESIZELIMIT_H

#include <csignal>
#include <cstddef>

namespace quillby {

// While one lives, SIGXFSZ is ignored; the program's own disposition comes back after.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored();
    ~FileSizeSignalIgnored();
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction Previous;
};

// Whether bytes more appended to the open file keep it within the file-size limit.
bool FitsFileSizeLimit(int descriptor, size_t bytes);

} // namespace quillby

#endif
