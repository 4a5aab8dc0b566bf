// A one-bit image in X bitmap layout: set bits in black, clear bits in the graphic's colour.
#ifndef QUILLBY_X11BITMAPGRAPHIC_H
#define QUILLBY_X11BITMAPGRAPHIC_H

#include "Constants.h"
#include "Graphic.h"
#include "GraphicPosition.h"
#include "position.h"

// The upper-left corner is where the image's top-left pixel goes; the lower-right slot holds
// the image's width and height in pixels, never converted.
class X11BitMapGraphic : public GraphicNode {
public:
    // No data and size (0, 0): draws nothing.
    X11BitMapGraphic();
    // The data (rows top to bottom, each padded to whole bytes, the leftmost pixel in the
    // least significant bit) is neither copied nor freed and must outlive the graphic. Drawn
    // at once unless drawable is 0.
    X11BitMapGraphic(char* bits, const color& colour, const Position& upperLeft,
                     const GraphicPosition& size, unsigned long drawable);
    ~X11BitMapGraphic() override = default;

    // Paints every pixel of the image's rectangle. Without data, with an empty size or with a
    // colour that is none of the eight it makes no request at all.
    void Draw(unsigned long drawable) override;

private:
    char* Bits;
};

#endif
