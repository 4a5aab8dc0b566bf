// SimpleWindow's shapes: rectangles, ellipses and polygons, filled and outlined, in black or in
// the fill's colour, and the drawing of every shape with its look.
#include "Private.h"

#include "WindowManagerState.h"

#include <climits>

#include "ColourPixels.h"
#include "PixelBox.h"
#include "Placement.h"
#include "RequestSize.h"
#include "Shapes.h"
#include "SimpleWindowDrawing.h"
#include "Trace.h"

namespace {

// The outline's look: its colour, and a wide line's joins mitred (square at a rectangle's
// corners), its ends square. A thin line keeps the context's own attributes.
void SetOutline(GC context, unsigned long outline, unsigned int width) {
    XSetForeground(display, context, outline);
    if (width > 0) {
        XSetLineAttributes(display, context, width, LineSolid, CapButt, JoinMiter);
    }
}

// How far beyond its path a line of this width may reach: half the width at a right angle's
// mitre is less than the width, and a polygon's sharpest mitre, before X bevels it, reaches
// less than six widths.
int ReachOf(unsigned int width, int widths) {
    return static_cast<int>(width) * widths + 1;
}

} // namespace

void WindowState::DrawBoxShape(bool ellipse, const Position& upperLeft, const Position& lowerRight,
                               const ShapeLook& look) {
    const XRectangle box = BoxBetween(upperLeft, lowerRight);
    // X draws an outline on the box's far edges too, one pixel past its size.
    const int reach = ReachOf(look.Width, 1);
    OnWindowAndCopy(
        box.x - reach + 1, box.y - reach + 1, box.x + box.width + reach, box.y + box.height + reach,
        look.Filled ? look.Fill : look.Outline, ColorTable[White],
        [&](Drawable drawable, GC context) {
            if (look.Filled && ellipse) {
                XFillArc(display, drawable, context, box.x, box.y, box.width, box.height, 0,
                         FullCircle);
            } else if (look.Filled) {
                XFillRectangle(display, drawable, context, box.x, box.y, box.width, box.height);
            }
            SetOutline(context, look.Outline, look.Width);
            if (ellipse) {
                XDrawArc(display, drawable, context, box.x, box.y, box.width, box.height, 0,
                         FullCircle);
            } else {
                XDrawRectangle(display, drawable, context, box.x, box.y, box.width, box.height);
            }
        });
}

void WindowState::DrawPolygon(const Position* corners, int count, const ShapeLook& look) {
    std::vector<XPoint> points;
    int left = INT_MAX;
    int top = INT_MAX;
    int right = 0;
    int bottom = 0;
    for (const WirePoint& corner : ClosedPolygon(corners, count)) {
        points.push_back({corner.X, corner.Y});
        left = std::min<int>(left, corner.X);
        top = std::min<int>(top, corner.Y);
        right = std::max(right, corner.X + 1);
        bottom = std::max(bottom, corner.Y + 1);
    }
    XPoint* list = points.data();
    const int listed = static_cast<int>(points.size());
    // The list ends where it starts, so X joins the last side to the first as it joins the
    // others.
    const int reach = look.Width > 0 ? ReachOf(look.Width, 6) : 0;
    OnWindowAndCopy(left - reach, top - reach, right + reach, bottom + reach,
                    look.Filled ? look.Fill : look.Outline, ColorTable[White],
                    [&](Drawable drawable, GC context) {
                        if (look.Filled) {
                            XFillPolygon(display, drawable, context, list, listed, Complex,
                                         CoordModeOrigin);
                        }
                        SetOutline(context, look.Outline, look.Width);
                        XDrawLines(display, drawable, context, list, listed, CoordModeOrigin);
                    });
}

bool WindowState::PolygonFits(const char* operation, const Position* points, int count) const {
    // The corners and the first one again must fit in one request (a filled polygon cannot
    // be split): 4 bytes each after a 16-byte header.
    return HasLiveWindow() && points != nullptr && count >= 1 &&
           !HintIfTooManyCorners(operation, static_cast<size_t>(count),
                                 static_cast<size_t>(std::max(MaxRequestUnits() - 4, 2L)) - 1);
}

void SimpleWindow::RenderRectangle(const Position& upperLeft, const Position& lowerRight,
                                   const color& fill, bool border) {
    const Traced traced("rectangle", {Data->Title, Data->LogicalWidth, Data->LogicalHeight},
                        upperLeft, lowerRight, fill, border);
    Data->HintIfNeverOpened("RenderRectangle");
    CheckCorners("RenderRectangle", upperLeft, lowerRight);
    if (!HintIfUnknownColor("RenderRectangle", fill) && Data->HasLiveWindow()) {
        const unsigned long pixel = ColourPixel(fill);
        Data->DrawBoxShape(false, upperLeft, lowerRight,
                           {true, pixel, border ? ColorTable[Black] : pixel, 0});
    }
    Data->PumpIfStarting();
}

void SimpleWindow::RenderEllipse(const Position& upperLeft, const Position& lowerRight,
                                 const color& fill, bool border) {
    const Traced traced("ellipse", {Data->Title, Data->LogicalWidth, Data->LogicalHeight},
                        upperLeft, lowerRight, fill, border);
    Data->HintIfNeverOpened("RenderEllipse");
    CheckCorners("RenderEllipse", upperLeft, lowerRight);
    if (!HintIfUnknownColor("RenderEllipse", fill) && Data->HasLiveWindow()) {
        const unsigned long pixel = ColourPixel(fill);
        Data->DrawBoxShape(true, upperLeft, lowerRight,
                           {true, pixel, border ? ColorTable[Black] : pixel, 0});
    }
    Data->PumpIfStarting();
}

void SimpleWindow::RenderPolygon(const Position* points, int count, const color& fill,
                                 bool border) {
    const Traced traced({Data->Title, Data->LogicalWidth, Data->LogicalHeight}, points, count, fill,
                        border);
    Data->HintIfNeverOpened("RenderPolygon");
    HintIfNotFinite("RenderPolygon", points, count);
    const bool known = !HintIfUnknownColor("RenderPolygon", fill);
    if (known && Data->PolygonFits("RenderPolygon", points, count)) {
        const unsigned long pixel = ColourPixel(fill);
        Data->DrawPolygon(points, count, {true, pixel, border ? ColorTable[Black] : pixel, 0});
    }
    Data->PumpIfStarting();
}

void SimpleWindow::RenderPolygon(const std::vector<Position>& points, int count, const color& fill,
                                 bool border) {
    RenderPolygon(points.data(), UsablePoints(points, count), fill, border);
}
