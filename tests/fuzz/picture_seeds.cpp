// Writes the picture fuzzer's first corpus: small valid files of every PNG kind and of the
// JPEG kinds, made by the tests' own writers. Usage: picture_seeds FOLDER
#include <png.h>

#include <string>

#include "PictureFiles.h"

// Writes ten PNG files and four JPEG files into the folder given as the one argument. One
// PictureSource gives a colour gradient and the other two exact colours; the writers take their
// pixels from them. Exit code 2 means a wrong argument count, 1 that some file was not written, 0
// success.
int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string folder = argv[1];
    // Columns from 4 on are half transparent: (4, 1) gives 160, 60, 64 and alpha 128.
    const PictureSource source = [](int x, int y) {
        return Rgba{static_cast<unsigned int>(x * 40 % 256),
                    static_cast<unsigned int>(y * 60 % 256),
                    static_cast<unsigned int>(x * y * 16 % 256), x > 3 ? 128u : 255u};
    };
    // Two values in all, since a one-bit palette has room for no more than two entries.
    const PictureSource twoColours = [](int x, int y) {
        return (x + y) % 2 == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 0};
    };
    const PngKind kinds[] = {
        {"palette-8", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"palette-1", PNG_COLOR_TYPE_PALETTE, 1, true},
        {"grey-1", PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey-4", PNG_COLOR_TYPE_GRAY, 4, true},
        {"grey-16", PNG_COLOR_TYPE_GRAY, 16, false},
        {"grey-alpha-8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true},
        {"rgb-8", PNG_COLOR_TYPE_RGB, 8, false},
        {"rgb-16", PNG_COLOR_TYPE_RGB, 16, true},
        {"rgba-8", PNG_COLOR_TYPE_RGBA, 8, true},
        {"rgba-16", PNG_COLOR_TYPE_RGBA, 16, false},
    };
    bool written = true;
    for (const PngKind& kind : kinds) {
        const bool palette = kind.ColourType == PNG_COLOR_TYPE_PALETTE;
        // The write stands before && written, so a failure does not keep later files from being
        // written.
        written = WriteKindOfPng(folder + "/" + kind.Name + ".png", 7, 5, kind,
                                 palette ? twoColours : source) &&
                  written;
    }
    written = WriteJpeg(folder + "/baseline.jpg", 9, 7, source, false, false) && written;
    written = WriteJpeg(folder + "/progressive.jpg", 9, 7, source, true, false) && written;
    written = WriteJpeg(folder + "/grey.jpg", 9, 7, source, false, true) && written;
    written = WriteCmykJpeg(folder + "/cmyk.jpg", 9, 7, source) && written;
    return written ? 0 : 1;
}
