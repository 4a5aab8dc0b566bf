// What a picture holds once decoded, the decoders, and what a window needs to draw one. Not
// installed.
#ifndef QUILLBY_PICTUREDATA_H
#define QUILLBY_PICTUREDATA_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Picture.h"

namespace quillby {

// A decoded image: the pixels row by row as 0xAARRGGBB with the colour premultiplied by the
// alpha, the form XRender composites.
struct DecodedImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;
};

// A picture drawn into a box of the drawable through an affine map: each point of the box,
// from its corner, samples the picture's pixels at Map * (x, y, 1); smooth samples between
// pixels (for turns that are not right angles), else the nearest.
struct PictureTurn {
    int X;
    int Y;
    unsigned int Width;
    unsigned int Height;
    double Map[2][3];
    bool Smooth;
};

} // namespace quillby

// A loaded picture, with the server's copy of it, made at its first drawing and kept while the
// display is open; closing the display frees it.
struct Picture::Pixels {
    Pixels() = default;
    ~Pixels();
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    std::string Name;
    quillby::DecodedImage Image;
    // The display the server's copy was made on, its depth-32 pixmap and picture, and whether
    // making it failed (then it is not tried again).
    mutable void* UploadedOn = nullptr;
    mutable unsigned long UploadedPixmap = 0;
    mutable unsigned long UploadedPicture = 0;
    mutable bool UploadFailed = false;
    // The transform (XRender's fixed-point matrix, row by row) and filter last set on the
    // server's picture, so that drawing the same way again sets neither.
    mutable std::array<int, 9> Transform{};
    mutable bool Smooth = false;
};

namespace quillby {

// The largest picture loaded: sides of 16,384 pixels, and 64 Mi pixels in all (256 MiB once
// decoded), so that a small file claiming a huge image cannot exhaust the memory.
constexpr int LargestPictureSide = 16384;
constexpr size_t LargestPicturePixels = size_t{1} << 26;

// Decodes a PNG or JPEG held in memory, of at most largestPixels pixels. On failure returns false
// and says what is wrong in problem, as the end of a sentence that begins with the file's name ("is
// not a PNG or JPEG picture"). No display is needed.
bool DecodePicture(const unsigned char* bytes, size_t size, size_t largestPixels,
                   DecodedImage& image, std::string& problem);

// Fills the backend's picture part with the drawing through XRender (PictureDrawing.cpp): the
// composite, which reads the backing copy back when the server cannot blend, the same through
// a turn's map, and the kept XRender pictures of windows and copies.
void WirePictureDrawing();

} // namespace quillby

#endif
