// The retained-graphic base and node, graphics contexts and fonts for the drawing operations.
#include "Private.h"

#include "Graphic.h"

#include <iostream>

#include "Connection.h"
#include "Miscellaneous.h"

GC GetGraphicsContext(unsigned long drawable, unsigned long foreground, unsigned long background) {
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    return XCreateGC(display, drawable, GCForeground | GCBackground, &values);
}

int LoadFont(XFontStruct** font, const std::string& name) {
    *font = XLoadQueryFont(display, name.c_str());
    if (*font == nullptr) {
        std::cout << "Unable to load the desired font: " << name << std::endl;
        return 0;
    }
    return 1;
}

namespace {

GC KeptContext = nullptr;
XFontStruct* KeptFont = nullptr;

} // namespace

GC WindowContext() {
    if (KeptContext == nullptr) {
        // Without graphics exposures: every copy would otherwise send a NoExpose event, which
        // piles up in the queue while ApiMain draws.
        XGCValues values;
        values.graphics_exposures = XFalse;
        KeptContext =
            XCreateGC(display, RootWindow(display, ScreenNbr), GCGraphicsExposures, &values);
    }
    return KeptContext;
}

XFontStruct* WindowTextFont() {
    if (KeptFont == nullptr) {
        LoadFont(&KeptFont, WindowFont);
    }
    return KeptFont;
}

void ReleaseWindowDrawing() {
    if (KeptContext != nullptr) {
        XFreeGC(display, KeptContext);
        KeptContext = nullptr;
    }
    if (KeptFont != nullptr) {
        XFreeFont(display, KeptFont);
        KeptFont = nullptr;
    }
}

Graphic::Graphic(const GraphicType& type)
    : Type(type), Colour(White), UpperLeft(DeviceOrigin), LowerRight(DeviceOrigin) {}

Graphic::Graphic(const GraphicType& type, const color& colour, const Position& upperLeft,
                 const Position& lowerRight)
    : Type(type), Colour(colour), UpperLeft(l_to_d(upperLeft)), LowerRight(l_to_d(lowerRight)) {}

void Graphic::SetLocation(const GraphicPosition& upperLeft, const GraphicPosition& lowerRight) {
    UpperLeft = upperLeft;
    LowerRight = lowerRight;
}

void Graphic::SetLocationWithConversion(const Position& upperLeft, const Position& lowerRight) {
    UpperLeft = l_to_d(upperLeft);
    LowerRight = l_to_d(lowerRight);
}

GraphicNode::GraphicNode(const GraphicType& type) : Graphic(type), Next(nullptr) {}

GraphicNode::GraphicNode(const GraphicType& type, const color& colour, const Position& upperLeft,
                         const Position& lowerRight)
    : Graphic(type, colour, upperLeft, lowerRight), Next(nullptr) {}
