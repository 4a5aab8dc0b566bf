// Boxes of pixels from corners in centimetres, as the drawing operations place their shapes,
// pictures and text. Not installed.
#ifndef QUILLBY_PIXELBOX_H
#define QUILLBY_PIXELBOX_H

#include "Private.h"

#include <algorithm>
#include <cstdlib>

#include "Miscellaneous.h"
#include "Wire.h"

namespace quillby {

// The pixel box between two corners, converted coordinate by coordinate. Reversed corners
// give the same box as ordered ones.
inline XRectangle BoxBetween(const Position& first, const Position& second) {
    const int x1 = WireCoordinate(l_to_d(first.GetXDistance()));
    const int y1 = WireCoordinate(l_to_d(first.GetYDistance()));
    const int x2 = WireCoordinate(l_to_d(second.GetXDistance()));
    const int y2 = WireCoordinate(l_to_d(second.GetYDistance()));
    XRectangle box;
    box.x = static_cast<short>(std::min(x1, x2));
    box.y = static_cast<short>(std::min(y1, y2));
    box.width = WireSize(std::abs(x2 - x1));
    box.height = WireSize(std::abs(y2 - y1));
    return box;
}

inline Position CentreOf(const Position& upperLeft, const Position& lowerRight) {
    return Position((upperLeft.GetXDistance() + lowerRight.GetXDistance()) / 2,
                    (upperLeft.GetYDistance() + lowerRight.GetYDistance()) / 2);
}

// A thickness in centimetres as a line width: 0, X's thin line, below one pixel.
inline unsigned int LineWidthOf(float thickness) {
    return static_cast<unsigned int>(std::clamp(l_to_d(thickness), 0, 32767));
}

} // namespace quillby

#endif
