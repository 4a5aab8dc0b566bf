// The picture decoder under any bytes: PNG and JPEG files that are cut short, corrupt, huge or
// not pictures at all must give a picture or a reason, never a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PictureData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillby::DecodedImage image;
    std::string problem;
    // A smaller budget than the toolkit's, so that each input takes milliseconds.
    const bool decoded = quillby::DecodePicture(data, size, size_t{1} << 20, image, problem);
    if (decoded != problem.empty() && decoded) {
        __builtin_trap();
    }
    if (decoded && image.Argb.size() != static_cast<size_t>(image.Width) * image.Height) {
        __builtin_trap();
    }
    return 0;
}
