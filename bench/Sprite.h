// The sprite of the picture benchmarks: 64 x 64 pixels, a disc with a soft, half-transparent
// rim on a transparent ground, and where each side draws it. Free of Xlib and of any toolkit.
#ifndef QUILLBY_BENCH_SPRITE_H
#define QUILLBY_BENCH_SPRITE_H

#include <cmath>
#include <cstdint>

constexpr int SpriteSize = 64;
// Its upper-left corner in centimetres, inside the canvas of Bench.h.
constexpr float SpriteLeft = 2.0f;
constexpr float SpriteTop = 2.0f;
constexpr const char* SpriteRow = "DrawPicture (64 x 64 sprite)";

struct SpritePixel {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    uint8_t Alpha;
};

inline SpritePixel Sprite(int x, int y) {
    const double dx = x + 0.5 - SpriteSize / 2.0;
    const double dy = y + 0.5 - SpriteSize / 2.0;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double alpha = distance < 24 ? 1.0 : distance < 31 ? (31 - distance) / 7 * 0.8 : 0.0;
    return SpritePixel{static_cast<uint8_t>(200 + x / 2), static_cast<uint8_t>(60 + y * 2),
                       static_cast<uint8_t>(255 - x * 2), static_cast<uint8_t>(alpha * 255 + 0.5)};
}

// The pixel as XRender's ARGB32 takes it: 0xAARRGGBB with the colour premultiplied.
inline uint32_t PremultipliedSprite(int x, int y) {
    const SpritePixel p = Sprite(x, y);
    const auto scale = [&](unsigned int value) { return (value * p.Alpha + 127) / 255; };
    return (static_cast<uint32_t>(p.Alpha) << 24) | (scale(p.Red) << 16) | (scale(p.Green) << 8) |
           scale(p.Blue);
}

#endif
