// The file-size limit, met without the signal that would end the program.
#include "FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/stat.h>

namespace quillby {

// Ignores SIGXFSZ for an object's lifetime and puts back the disposition it saved, so nested
// objects must end in reverse order; a separate check compares a file's size plus the coming bytes
// with the soft limit.
FileSizeSignalIgnored::FileSizeSignalIgnored() : Previous() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &Previous);
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
    sigaction(SIGXFSZ, &Previous, nullptr);
}

bool FitsFileSizeLimit(int descriptor, size_t bytes) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    struct stat status;
    // A failed fstat counts as not fitting, though a failed getrlimit counts as no limit.
    return fstat(descriptor, &status) == 0 &&
           static_cast<rlim_t>(status.st_size) + bytes <= limit.rlim_cur;
}

} // namespace quillby
