// A filled ellipse inscribed in its box, in the graphic's colour, outlined in black.
#ifndef QUILLBY_ELLIPSEGRAPHIC_H
#define QUILLBY_ELLIPSEGRAPHIC_H

#include "Constants.h"
#include "Graphic.h"
#include "position.h"

class EllipseGraphic : public GraphicNode {
public:
    // White, with both corners at the pixel origin.
    EllipseGraphic();
    // Drawn at once unless drawable is 0.
    EllipseGraphic(const color& colour, const Position& upperLeft, const Position& lowerRight,
                   unsigned long drawable);
    ~EllipseGraphic() override = default;

    // The box goes to the server as it stands, even when degenerate or inverted. A colour that
    // is none of the eight draws nothing.
    void Draw(unsigned long drawable) override;
};

#endif
