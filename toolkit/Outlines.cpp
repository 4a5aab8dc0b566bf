// SimpleWindow's shapes with an outline of their own colour and thickness, outlines alone, and
// Clear.
#include "Private.h"

#include "WindowManagerState.h"

#include "ColourPixels.h"
#include "PixelBox.h"
#include "Shapes.h"
#include "SimpleWindowDrawing.h"
#include "Trace.h"

namespace {

// Draws rectangles, ellipses and polygons whose outline has its own colour and thickness, and
// fills the whole window with one colour. The public methods for shapes only forward: boxes go to
// RenderBoxShape and corner lists to RenderCorners, with a null fill standing for an outline
// alone. Those two trace the call, give hints about its arguments, and draw only when the colours
// are known. The pump comes last, whether or not anything was drawn.
enum class Shape { Rectangle, Ellipse };

// Gives the public method's name, so that a hint names the call the program made: an ellipse with
// a null fill gives RenderEllipseOutline.
const char* OperationOf(Shape shape, bool filled) {
    if (shape == Shape::Rectangle) {
        return filled ? "RenderRectangle" : "RenderRectangleOutline";
    }
    return filled ? "RenderEllipse" : "RenderEllipseOutline";
}

} // namespace

void WindowState::RenderBoxShape(bool ellipse, const Position& upperLeft,
                                 const Position& lowerRight, const color* fill,
                                 const color& outline, float thickness) {
    const Shape shape = ellipse ? Shape::Ellipse : Shape::Rectangle;
    const char* operation = OperationOf(shape, fill != nullptr);
    const Traced traced(ellipse ? "ellipse" : "rectangle", {Title, LogicalWidth, LogicalHeight},
                        upperLeft, lowerRight, {fill, outline, thickness});
    HintIfNeverOpened(operation);
    CheckCorners(operation, upperLeft, lowerRight);
    HintIfNotFinite(operation, {thickness});
    // A null fill is never dereferenced. The tests stop at the first unknown colour, so when both
    // are unknown only the fill gets a hint.
    const bool known = (fill == nullptr || !HintIfUnknownColor(operation, *fill)) &&
                       !HintIfUnknownColor(operation, outline);
    if (known && HasLiveWindow()) {
        // ColourPixel is reached only once the colours are known. Without a fill its pixel is 0,
        // and the false flag before it marks that value as unused.
        DrawBoxShape(ellipse, upperLeft, lowerRight,
                     {fill != nullptr, fill != nullptr ? ColourPixel(*fill) : 0,
                      ColourPixel(outline), LineWidthOf(thickness)});
    }
    // No path returns early, so a call refused for its colour or lacking a live window still gets
    // here.
    PumpIfStarting();
}

void WindowState::RenderCorners(const Position* points, int count, const color* fill,
                                const color& outline, float thickness) {
    const char* operation = fill != nullptr ? "RenderPolygon" : "RenderPolygonOutline";
    const Traced traced({Title, LogicalWidth, LogicalHeight}, points, count,
                        {fill, outline, thickness});
    HintIfNeverOpened(operation);
    HintIfNotFinite(operation, points, count);
    HintIfNotFinite(operation, {thickness});
    const bool known = (fill == nullptr || !HintIfUnknownColor(operation, *fill)) &&
                       !HintIfUnknownColor(operation, outline);
    // PolygonFits is asked only after the colours pass, and DrawPolygon runs only if it accepts
    // the points and count.
    if (known && PolygonFits(operation, points, count)) {
        DrawPolygon(points, count,
                    {fill != nullptr, fill != nullptr ? ColourPixel(*fill) : 0,
                     ColourPixel(outline), LineWidthOf(thickness)});
    }
    PumpIfStarting();
}

void SimpleWindow::RenderRectangle(const Position& upperLeft, const Position& lowerRight,
                                   const color& fill, const color& outline, float thickness) {
    Data->RenderBoxShape(false, upperLeft, lowerRight, &fill, outline, thickness);
}

void SimpleWindow::RenderEllipse(const Position& upperLeft, const Position& lowerRight,
                                 const color& fill, const color& outline, float thickness) {
    Data->RenderBoxShape(true, upperLeft, lowerRight, &fill, outline, thickness);
}

// The pointer carries no length, so points must hold at least count positions.
void SimpleWindow::RenderPolygon(const Position* points, int count, const color& fill,
                                 const color& outline, float thickness) {
    Data->RenderCorners(points, count, &fill, outline, thickness);
}

void SimpleWindow::RenderPolygon(const std::vector<Position>& points, int count, const color& fill,
                                 const color& outline, float thickness) {
    // This is the last place where the vector's own size is known: RenderCorners receives a bare
    // pointer, so the count goes through UsablePoints first.
    Data->RenderCorners(points.data(), UsablePoints(points, count), &fill, outline, thickness);
}

void SimpleWindow::RenderRectangleOutline(const Position& upperLeft, const Position& lowerRight,
                                          const color& outline, float thickness) {
    Data->RenderBoxShape(false, upperLeft, lowerRight, nullptr, outline, thickness);
}

void SimpleWindow::RenderEllipseOutline(const Position& upperLeft, const Position& lowerRight,
                                        const color& outline, float thickness) {
    Data->RenderBoxShape(true, upperLeft, lowerRight, nullptr, outline, thickness);
}

void SimpleWindow::RenderPolygonOutline(const Position* points, int count, const color& outline,
                                        float thickness) {
    Data->RenderCorners(points, count, nullptr, outline, thickness);
}

void SimpleWindow::RenderPolygonOutline(const std::vector<Position>& points, int count,
                                        const color& outline, float thickness) {
    Data->RenderCorners(points.data(), UsablePoints(points, count), nullptr, outline, thickness);
}

void SimpleWindow::Clear(const color& colour) {
    const Traced traced({Data->Title, Data->LogicalWidth, Data->LogicalHeight}, colour);
    Data->HintIfNeverOpened("Clear");
    // The colour is tested before the window, so an unknown one gets its hint even when there is
    // no live window.
    if (!HintIfUnknownColor("Clear", colour) && Data->HasLiveWindow()) {
        Data->CoverWindowInCopy();
        // The size is read after CoverWindowInCopy, so the box matches the copy as that call
        // leaves it.
        const int width = Data->CopyWidth;
        const int height = Data->CopyHeight;
        // The box is the whole copy, so any damage already waiting widens to it: with a copy of
        // 400 x 300, damage from 10 to 50 across becomes 0 to 400. The drawing runs before
        // OnWindowAndCopy returns, once on the copy and first on the window too if the program
        // draws there itself, so capturing the locals by reference is sound.
        Data->OnWindowAndCopy(0, 0, width, height, ColourPixel(colour), ColorTable[White],
                              [&](Drawable drawable, GC context) {
                                  XFillRectangle(display, drawable, context, 0, 0, WireSize(width),
                                                 WireSize(height));
                              });
    }
    Data->PumpIfStarting();
}
