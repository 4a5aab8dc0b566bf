// Reference pictures for the tests, written with libpng and libjpeg in every kind a PNG or JPEG
// file may be, and PNG files read back.
#ifndef QUILLBY_TESTS_PICTUREFILES_H
#define QUILLBY_TESTS_PICTUREFILES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    unsigned int Red;
    unsigned int Green;
    unsigned int Blue;
    unsigned int Alpha;
};

// The colour each pixel of a reference picture should have.
using PictureSource = std::function<Rgba(int x, int y)>;

// How the PNG stores its pixels: libpng's colour type and bit depth, interlaced or not. Grey
// kinds store the red channel; a palette holds every colour used (with their alphas when any
// is not opaque); low bit depths take the top bits, so the source should use values they
// keep; 16-bit samples are the 8-bit ones times 257.
struct PngKind {
    const char* Name;
    int ColourType;
    int BitDepth;
    bool Interlaced;
};

bool WriteKindOfPng(const std::string& path, int width, int height, const PngKind& kind,
                    const PictureSource& source);
// 8-bit RGBA, not interlaced.
bool WritePngRgba(const std::string& path, int width, int height, const PictureSource& source);
bool WriteJpeg(const std::string& path, int width, int height, const PictureSource& source,
               bool progressive, bool grey);
// A CMYK JPEG as Adobe's programs write them, the inks inverted (255: no ink): the source's red,
// green and blue are stored as the inverted cyan, magenta and yellow, its alpha as the
// inverted black.
bool WriteCmykJpeg(const std::string& path, int width, int height, const PictureSource& source);

// The PNG's pixels as 8-bit RGB, row by row; false when it cannot be read.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

// A PNG signature and header that claim this size, followed by no pixels.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

#endif
