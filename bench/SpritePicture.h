// What the toolkit's picture benchmarks share: the sprite written as a PNG file and loaded as a
// Picture, the way a program gets its pictures.
#ifndef QUILLBY_BENCH_SPRITE_PICTURE_H
#define QUILLBY_BENCH_SPRITE_PICTURE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include <quillby.h>

#include "Sprite.h"

// Writes the sprite to a fresh temporary PNG file and returns its path; "" when none was made.
inline std::string WriteSprite() {
    std::vector<png_byte> rgba;
    for (int y = 0; y < SpriteSize; ++y) {
        for (int x = 0; x < SpriteSize; ++x) {
            const SpritePixel p = Sprite(x, y);
            rgba.insert(rgba.end(), {p.Red, p.Green, p.Blue, p.Alpha});
        }
    }
    char path[] = "/tmp/quillby-sprite-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) {
        return "";
    }
    FILE* stream = fdopen(file, "wb");
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = SpriteSize;
    png.height = SpriteSize;
    png.format = PNG_FORMAT_RGBA;
    png_image_write_to_stdio(&png, stream, 0, rgba.data(), 0, nullptr);
    std::fclose(stream);
    return path;
}

// The sprite loaded from its PNG file, the file removed once read.
inline Picture LoadSprite() {
    const std::string path = WriteSprite();
    Picture loaded(path);
    std::remove(path.c_str());
    return loaded;
}

#endif
