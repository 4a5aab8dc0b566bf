// Drawing as the peers draw, toolkit side: a rectangle in one of the eight and in an Rgb
// colour, sized text without its block, and the sprite turned by 30 degrees, each from a timer
// callback after ApiMain has returned. Prints "primitive calls/s" lines.
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"
#include "Peers.h"
#include "Sprite.h"

SimpleWindow Canvas("Peers benchmark", CanvasWidth, CanvasHeight,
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

const color Orange = Rgb(255, 128, 0);

void DrawEight() {
    Canvas.RenderRectangle(Position(BoxFrom.X, BoxFrom.Y), Position(BoxTo.X, BoxTo.Y), Blue, true);
}

void DrawRgb() {
    Canvas.RenderRectangle(Position(BoxFrom.X, BoxFrom.Y), Position(BoxTo.X, BoxTo.Y), Orange,
                           true);
}

void DrawSizedText() {
    Canvas.RenderTextAt(Position(TextLeft, TextTop), SizedText, Black);
}

void DrawTurned() {
    Canvas.DrawPictureRotated(Loaded, Position(TurnCentreX, TurnCentreY), TurnDegrees);
}

void Sync() {
    XSync(display, False);
}

int FromCallback() {
    Canvas.StopTimer();
    Measure(EightRow, DrawEight, Sync);
    Measure(RgbRow, DrawRgb, Sync);
    Measure(SizedTextRow, DrawSizedText, Sync);
    Measure(TurnedRow, DrawTurned, Sync);
    Canvas.Close();
    return 0;
}

} // namespace

int ApiMain() {
    const std::string path = WriteSprite();
    Loaded = Picture(path);
    std::remove(path.c_str());
    Canvas.Open();
    Canvas.SetTextSize(TextSizeCm);
    // The first drawings load the font and make the server's copy of the picture: prepared
    // before timing, as the peers are.
    DrawSizedText();
    DrawTurned();
    Canvas.SetTimerCallback(FromCallback);
    Canvas.StartTimer(1);
    return 0;
}
