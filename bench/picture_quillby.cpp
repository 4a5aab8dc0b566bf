// Picture benchmark, toolkit side: writes the sprite as a PNG file, loads it as a Picture and
// draws it with DrawPicture from a timer callback, after ApiMain has returned, as a game draws
// its sprites. Prints the "primitive calls/s" line.
#include <cstdio>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"
#include "Sprite.h"
#include "SpritePicture.h"

SimpleWindow Canvas("Picture benchmark", CanvasWidth, CanvasHeight,
                    Position(CanvasCorner.X, CanvasCorner.Y));

namespace {

Picture Loaded;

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
    Loaded = LoadSprite();
    Canvas.Open();
    // The first drawing makes the server's copy of the picture: it is prepared before timing.
    Draw();
    Canvas.SetTimerCallback(FromCallback);
    Canvas.StartTimer(1);
    return 0;
}
