// Writing a picture into a PNG file. Not installed.
#ifndef QUILLBY_PICTURESAVING_H
#define QUILLBY_PICTURESAVING_H

#include <string>
#include <vector>

namespace quillby {

// Writes the rows of 8-bit red, green and blue as a PNG file: under a passing name in the same
// folder, then renamed into place, or into the file a symbolic link of that name leads to.
// Returns the reason on failure, and then leaves nothing behind; empty on success.
std::string WritePng(const std::string& fileName, int width, int height,
                     const std::vector<unsigned char>& rgb);

} // namespace quillby

#endif
