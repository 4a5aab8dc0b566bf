// Drawing benchmark, toolkit side: times each SimpleWindow primitive from inside ApiMain, as an
// application draws, so every call also pumps events and is shown; with BENCH_FROM=callback,
// from a 0 ms timer after ApiMain has returned, each tick drawing a frame of calls that the
// toolkit shows when the callback returns. Prints "primitive calls/s" lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void DrawCyrillicText() {
    Canvas.RenderText(At(TextFrom), At(TextTo), CyrillicText, Black, White);
}

void DrawChineseText() {
    Canvas.RenderText(At(TextFrom), At(TextTo), ChineseText, Black, White);
}

void MeasureAll() {
    Measure("RenderRectangle", DrawRectangle, Sync);
    Measure("RenderEllipse", DrawEllipse, Sync);
    Measure("RenderLine", DrawLine, Sync);
    Measure("RenderPolygon", DrawPolygon, Sync);
    Measure("RenderText (box)", DrawText, Sync);
    Measure("RenderText (box), Cyrillic", DrawCyrillicText, Sync);
    Measure("RenderText (box), Chinese", DrawChineseText, Sync);
}

struct Primitive {
    const char* Name;
    void (*Draw)();
};

const Primitive Primitives[] = {{"RenderRectangle", DrawRectangle},
                                {"RenderEllipse", DrawEllipse},
                                {"RenderLine", DrawLine},
                                {"RenderPolygon", DrawPolygon},
                                {"RenderText (box)", DrawText},
                                {"RenderText (box), Cyrillic", DrawCyrillicText},
                                {"RenderText (box), Chinese", DrawChineseText}};

// The primitive being timed from the timer, when it began and how many calls it has made.
size_t Current = 0;
std::chrono::steady_clock::time_point Began;
long Calls = 0;

bool Wanted(const char* primitive) {
    const char* wanted = std::getenv("BENCH_PRIMITIVE");
    return wanted == nullptr || std::strcmp(wanted, primitive) == 0;
}

// One frame of calls a tick; once a second has passed, sync, so that the server's work and
// the toolkit's shows are counted, and go on with the next primitive.
int FromCallback() {
    constexpr int Frame = 100;
    constexpr size_t Count = sizeof Primitives / sizeof Primitives[0];
    while (Current < Count && !Wanted(Primitives[Current].Name)) {
        ++Current;
    }
    if (Current == Count) {
        Canvas.Close();
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    if (Calls == 0) {
        Began = now;
    } else if (now - Began >= std::chrono::seconds(1)) {
        Sync();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - Began;
        std::printf("%s %.0f\n", Primitives[Current].Name,
                    static_cast<double>(Calls) / elapsed.count());
        std::fflush(stdout);
        Calls = 0;
        ++Current;
        return 0;
    }
    for (int i = 0; i < Frame; ++i) {
        Primitives[Current].Draw();
    }
    Calls += Frame;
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
        Canvas.StartTimer(0);
        return 0;
    }
    MeasureAll();
    Canvas.Close();
    return 0;
}
