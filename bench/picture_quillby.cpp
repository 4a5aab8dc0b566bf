// Picture benchmark, toolkit side: writes the sprite as a PNG file, loads it as a Picture and
// draws it with DrawPicture from a timer callback, after ApiMain has returned, as a game draws
// its sprites. Prints the "primitive calls/s" line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"
#include "Sprite.h"

SimpleWindow Canvas("Picture benchmark", CanvasWidth, CanvasHeight,
                    Position(CanvasCorner.X, CanvasCorner.Y));

namespace {

Picture Loaded;

std::string WriteSprite() {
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

void Draw() {
    Canvas.DrawPicture(Loaded, Position(SpriteLeft, SpriteTop));
}

void Sync() {
    XSync(display, False);
}

int FromCallback() {
    Canvas.StopTimer();
    Measure(SpriteRow, Draw, Sync);
    Canvas.Close();
    return 0;
}

} // namespace

int ApiMain() {
    const std::string path = WriteSprite();
    Loaded = Picture(path);
    std::remove(path.c_str());
    Canvas.Open();
    // The first drawing makes the server's copy of the picture: it is prepared before timing.
    Draw();
    Canvas.SetTimerCallback(FromCallback);
    Canvas.StartTimer(1);
    return 0;
}
