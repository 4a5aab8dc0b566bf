// The retained-graphic base and node, and the graphics-context and font helpers of every
// drawing operation.
#include "Private.h"

#include "Graphic.h"

#include <iostream>

#include "Connection.h"
#include "Miscellaneous.h"

// Makes graphics contexts and loads core fonts for drawing code, and holds what a retained graphic
// remembers: its type, colour and box. Constructors given a Position convert it with l_to_d at
// once, so the stored box is in device coordinates. GraphicNode adds the link that chains graphics
// into a list.
GC GetGraphicsContext(unsigned long drawable, unsigned long foreground, unsigned long background) {
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    // The mask names the two fields set above, so Xlib ignores the rest of values, which is
    // uninitialised.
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

// Until a location is set, the box is empty, with both corners at DeviceOrigin.
Graphic::Graphic(const GraphicType& type)
    : Type(type), Colour(White), UpperLeft(DeviceOrigin), LowerRight(DeviceOrigin) {}

Graphic::Graphic(const GraphicType& type, const color& colour, const Position& upperLeft,
                 const Position& lowerRight)
    : Type(type), Colour(colour), UpperLeft(l_to_d(upperLeft)), LowerRight(l_to_d(lowerRight)) {}

// Stores device points as they are; centimetre positions go through SetLocationWithConversion()
// instead.
void Graphic::SetLocation(const GraphicPosition& upperLeft, const GraphicPosition& lowerRight) {
    UpperLeft = upperLeft;
    LowerRight = lowerRight;
}

void Graphic::SetLocationWithConversion(const Position& upperLeft, const Position& lowerRight) {
    UpperLeft = l_to_d(upperLeft);
    LowerRight = l_to_d(lowerRight);
}

// The null link lets a new node stand as the last one of a list.
GraphicNode::GraphicNode(const GraphicType& type) : Graphic(type), Next(nullptr) {}

GraphicNode::GraphicNode(const GraphicType& type, const color& colour, const Position& upperLeft,
                         const Position& lowerRight)
    : Graphic(type, colour, upperLeft, lowerRight), Next(nullptr) {}
