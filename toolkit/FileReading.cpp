// Reading a whole picture or sound file into memory, without blocking on what is not a file.
#include "FileReading.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillby {

namespace {

// A file larger than this is no picture or sound a program can use.
constexpr off_t LargestFile = off_t{256} << 20;

std::string CurrentFolder() {
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : "the current folder";
}

} // namespace

bool ReadWholeFile(const std::string& name, const char* kind, std::vector<unsigned char>& bytes,
                   std::string& problem) {
    // Not blocking, so that a pipe with no writer cannot hold the program; a file ignores it.
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            problem = "no such file: " + name;
            if (name.empty() || name[0] != '/') {
                problem += ", looked for in " + CurrentFolder();
            }
        } else {
            problem = "cannot read " + name + ": " + std::strerror(error);
        }
        return false;
    }
    struct stat status;
    bool read = false;
    if (fstat(file, &status) != 0) {
        problem = "cannot read " + name + ": " + std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        problem = name + " is a folder, not a " + kind;
    } else if (!S_ISREG(status.st_mode)) {
        problem = name + " is not a file but a device or pipe";
    } else if (status.st_size > LargestFile) {
        problem = name + " is " + std::to_string(status.st_size >> 20) +
                  " MiB, more than the 256 MiB a " + kind + " file may have";
    } else {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(file, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        // A file that shrank while it was read is decoded as far as it goes.
        bytes.resize(done);
        read = true;
    }
    close(file);
    return read;
}

} // namespace quillby
