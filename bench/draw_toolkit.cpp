// Drawing benchmark, toolkit side: times each SimpleWindow primitive from inside ApiMain, as an
// application draws, so every call also pumps events; with BENCH_FROM=callback, from a timer
// callback after ApiMain has returned, where nothing pumps. Prints "primitive calls/s" lines.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <quillby.h>

#include <X11/Xlib.h>

#include "Bench.h"

// Draws seven fixed shapes and texts on one window and has Measure time them one after another,
// each run closed by an XSync. ApiMain opens the window and fills StarPoints first, then either
// measures at once or leaves the same run to a timer callback and returns. Both ways end by
// closing the window.
SimpleWindow Canvas("Drawing benchmark", CanvasWidth, CanvasHeight,
                    Position(CanvasCorner.X, CanvasCorner.Y));

namespace {

Position At(const Centimetres& point) {
    return Position(point.X, point.Y);
}

void Sync() {
    XSync(display, False);
}

// Filled once by ApiMain before measuring, so DrawPolygon times no conversion of its points, while
// the others convert theirs with At on each call.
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

void DrawCyrillicText() {
    Canvas.RenderText(At(TextFrom), At(TextTo), CyrillicText, Black, White);
}

void DrawChineseText() {
    Canvas.RenderText(At(TextFrom), At(TextTo), ChineseText, Black, White);
}

void MeasureAll() {
    // BENCH_PRIMITIVE is compared with the whole name, so "RenderText (box)" selects this row
    // alone, without the Cyrillic and Chinese ones.
    Measure("RenderRectangle", DrawRectangle, Sync);
    Measure("RenderEllipse", DrawEllipse, Sync);
    Measure("RenderLine", DrawLine, Sync);
    Measure("RenderPolygon", DrawPolygon, Sync);
    Measure("RenderText (box)", DrawText, Sync);
    Measure("RenderText (box), Cyrillic", DrawCyrillicText, Sync);
    Measure("RenderText (box), Chinese", DrawChineseText, Sync);
}

int FromCallback() {
    // The timer repeats, so it is stopped before a run that takes at least a second a row.
    Canvas.StopTimer();
    MeasureAll();
    Canvas.Close();
    return 0;
}

} // namespace

int ApiMain() {
    Canvas.Open();
    for (const Centimetres& point : Star) {
        StarPoints.push_back(At(point));
    }
    const char* from = std::getenv("BENCH_FROM");
    if (from != nullptr && std::strcmp(from, "callback") == 0) {
        Canvas.SetTimerCallback(FromCallback);
        Canvas.StartTimer(1);
        return 0;
    }
    MeasureAll();
    Canvas.Close();
    return 0;
}
