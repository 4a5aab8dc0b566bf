// Drawing benchmark, toolkit side: times each SimpleWindow primitive from inside ApiMain, as an
// application draws, so every call also pumps events. Prints "primitive calls/s" lines.
#include <vector>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"

SimpleWindow Canvas("Drawing benchmark", CanvasWidth, CanvasHeight,
                    Position(CanvasCorner.X, CanvasCorner.Y));

namespace {

Position At(const Centimetres& point) {
    return Position(point.X, point.Y);
}

void Sync() {
    XSync(display, False);
}

std::vector<Position> StarPoints;

void DrawRectangle() {
    Canvas.RenderRectangle(At(BoxFrom), At(BoxTo), Blue, true);
}

void DrawEllipse() {
    Canvas.RenderEllipse(At(BoxFrom), At(BoxTo), Blue, true);
}

void DrawLine() {
    Canvas.RenderLine(At(LineFrom), At(LineTo), Red, LineThickness);
}

void DrawPolygon() {
    Canvas.RenderPolygon(StarPoints, StarCount, Green, true);
}

void DrawText() {
    Canvas.RenderText(At(TextFrom), At(TextTo), Text, Black, White);
}

} // namespace

int ApiMain() {
    Canvas.Open();
    for (const Centimetres& point : Star) {
        StarPoints.push_back(At(point));
    }
    Measure("RenderRectangle", DrawRectangle, Sync);
    Measure("RenderEllipse", DrawEllipse, Sync);
    Measure("RenderLine", DrawLine, Sync);
    Measure("RenderPolygon", DrawPolygon, Sync);
    Measure("RenderText (box)", DrawText, Sync);
    Canvas.Close();
    return 0;
}
