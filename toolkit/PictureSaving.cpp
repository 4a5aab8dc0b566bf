// Writing a picture into a PNG file with libpng. The file appears whole or not at all: it is
// written beside its place under another name and then renamed, so a failed save leaves an
// older file of that name as it was; a folder, a device or a pipe of that name is never
// replaced.
#include "Private.h"

#include "PictureSaving.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"

namespace {

// Where the picture goes: the name itself, or the file a symbolic link leads to, so that the
// link stays. Refuses, with the reason, what is not a file a picture may replace: a folder, a
// device, a pipe; mode is what the new file gets, an old file's own or a new file's.
bool Destination(const std::string& fileName, std::string& destination, mode_t& mode,
                 std::string& problem) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
    destination = fileName;
    struct stat status;
    if (lstat(fileName.c_str(), &status) != 0) {
        return true;
    }
    if (S_ISLNK(status.st_mode)) {
        char* target = realpath(fileName.c_str(), nullptr);
        if (target == nullptr) {
            problem = "it is a link to nothing";
            return false;
        }
        destination = target;
        std::free(target);
        if (stat(destination.c_str(), &status) != 0) {
            problem = std::strerror(errno);
            return false;
        }
    }
    if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "it is not a plain file";
        return false;
    }
    mode = status.st_mode & 07777;
    return true;
}

} // namespace

namespace quillby {

std::string WritePng(const std::string& fileName, int width, int height,
                     const std::vector<unsigned char>& rgb) {
    std::string destination;
    mode_t mode = 0;
    std::string problem;
    if (!Destination(fileName, destination, mode, problem)) {
        return problem;
    }
    const size_t slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
    std::string passing = folder + ".quillby-save-XXXXXX";
    const int descriptor = mkstemp(passing.data());
    if (descriptor < 0) {
        return std::strerror(errno);
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(passing.c_str());
        return std::strerror(error);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    errno = 0;
    // Past a file-size limit the write fails, as a full disk's does, and the program goes on.
    const FileSizeSignalIgnored held;
    const bool written = png_image_write_to_stdio(&png, file, 0, rgb.data(), 0, nullptr) != 0;
    problem = written ? "" : std::string("libpng: ") + png.message;
    const int writeError = errno;
    if (std::fclose(file) != 0 && problem.empty()) {
        problem = std::strerror(errno);
    } else if (!written && writeError != 0) {
        problem = std::strerror(writeError);
    }
    // mkstemp makes the file for its owner alone; it gets the mode the file would have had.
    if (problem.empty() && (chmod(passing.c_str(), mode) != 0 ||
                            std::rename(passing.c_str(), destination.c_str()) != 0)) {
        problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        unlink(passing.c_str());
    }
    return problem;
}

} // namespace quillby
