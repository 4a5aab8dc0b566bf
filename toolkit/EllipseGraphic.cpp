// Ellipse graphics.
#include "Private.h"

#include "EllipseGraphic.h"

#include "Colours.h"
#include "Connection.h"
#include "Miscellaneous.h"
#include "Wire.h"

// Draws an ellipse filled in its own colour and outlined in black, inside the box between two
// corners. The base class keeps the colour and the box in pixels, so a stored ellipse can be drawn
// again later by Draw() alone, with no conversion.
EllipseGraphic::EllipseGraphic() : GraphicNode(EllipseGraphicType) {}

EllipseGraphic::EllipseGraphic(const color& colour, const Position& upperLeft,
                               const Position& lowerRight, unsigned long drawable)
    : GraphicNode(EllipseGraphicType, colour, upperLeft, lowerRight) {
    if (drawable != 0) {
        // A zero drawable makes the constructor only record the ellipse, leaving the drawing to a
        // later Draw().
        EllipseGraphic::Draw(drawable);
    }
}

void EllipseGraphic::Draw(unsigned long drawable) {
    // The colour indexes ColorTable below, so an unknown one has to be turned away before the
    // lookup.
    if (!KnownColor(GetColor())) {
        return;
    }
    GC context = GetGraphicsContext(drawable, ColorTable[GetColor()], ColorTable[White]);
    const GraphicPosition upperLeft = GetUpperLeft();
    const GraphicPosition lowerRight = GetLowerRight();
    const int x = upperLeft.GetXCoordinate();
    const int y = upperLeft.GetYCoordinate();
    // Unsigned, as the server takes sizes: an inverted box wraps instead of overflowing.
    const unsigned int width =
        static_cast<unsigned int>(lowerRight.GetXCoordinate()) - static_cast<unsigned int>(x);
    const unsigned int height =
        static_cast<unsigned int>(lowerRight.GetYCoordinate()) - static_cast<unsigned int>(y);
    XFillArc(display, drawable, context, x, y, width, height, 0, FullCircle);
    // The fill is done, so the same context can turn black; outlining first would let the fill
    // paint over the line.
    XSetForeground(display, context, BlackPixel(display, ScreenNbr));
    XDrawArc(display, drawable, context, x, y, width, height, 0, FullCircle);
    XFreeGC(display, context);
}
