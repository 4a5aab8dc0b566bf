// Drawing as the peers draw, toolkit side: a rectangle in one of the eight and in an Rgb
// colour, sized text without its block, and the sprite turned by 30 degrees, each from a timer
// callback after ApiMain has returned. Prints "primitive calls/s" lines.
#include <cstdio>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"
#include "Peers.h"
#include "Sprite.h"
#include "SpritePicture.h"

SimpleWindow Canvas("Peers benchmark", CanvasWidth, CanvasHeight,
                    Position(CanvasCorner.X, CanvasCorner.Y));

namespace {

Picture Loaded;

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
    Loaded = LoadSprite();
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
