// Bitmap graphics: the one-bit pixmap is made from the data on every draw.
#include "Private.h"

#include "X11BitmapGraphic.h"

#include <iostream>

#include "Colours.h"
#include "Connection.h"

X11BitMapGraphic::X11BitMapGraphic() : GraphicNode(BitmapGraphicType), Bits(nullptr) {}

X11BitMapGraphic::X11BitMapGraphic(char* bits, const color& colour, const Position& upperLeft,
                                   const GraphicPosition& size, unsigned long drawable)
    : GraphicNode(BitmapGraphicType, colour, upperLeft, LogicalOrigin), Bits(bits) {
    SetLowerRight(size);
    if (drawable != 0) {
        X11BitMapGraphic::Draw(drawable);
    }
}

void X11BitMapGraphic::Draw(unsigned long drawable) {
    const int width = GetLowerRight().GetXCoordinate();
    const int height = GetLowerRight().GetYCoordinate();
    // The server refuses an empty pixmap, and Xlib would read the image from null data.
    if (Bits == nullptr || width <= 0 || height <= 0 || !KnownColor(GetColor())) {
        return;
    }
    // Without graphics exposures: each copy would otherwise send a NoExpose event, which stays
    // queued while ApiMain draws.
    XGCValues values;
    values.foreground = BlackPixel(display, ScreenNbr);
    values.background = ColorTable[GetColor()];
    values.graphics_exposures = XFalse;
    GC context =
        XCreateGC(display, drawable, GCForeground | GCBackground | GCGraphicsExposures, &values);
    const Pixmap bitmap = XCreateBitmapFromData(display, drawable, Bits, width, height);
    if (bitmap == 0) {
        std::cout << "Function: X11BitmapGraphic::Draw\n\tUnable to allocate "
                  << "memory for a Pixmap\n";
        GiveUp();
        XFreeGC(display, context);
        return;
    }
    XCopyPlane(display, bitmap, drawable, context, 0, 0, width, height,
               GetUpperLeft().GetXCoordinate(), GetUpperLeft().GetYCoordinate(), 1);
    XFreePixmap(display, bitmap);
    XFreeGC(display, context);
}
