// Conversions between centimetres and pixels.
#include "Miscellaneous.h"

#include <algorithm>
#include <climits>
#include <cmath>

float PixelsPerCentimeter = 1.0f;

int l_to_d(float distance) {
    // The product of two floats is exact in double, so truncating it gives the true result.
    const double product = static_cast<double>(PixelsPerCentimeter) * distance;
    if (std::isnan(product)) {
        return 0;
    }
    if (product >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (product <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(product);
}

GraphicPosition l_to_d(const Position& position) {
    return GraphicPosition(l_to_d(position.GetXDistance()), l_to_d(position.GetYDistance()));
}

float d_to_l(int pixels) {
    return static_cast<float>(pixels) / PixelsPerCentimeter;
}

Position d_to_l(const GraphicPosition& position) {
    return Position(d_to_l(position.GetXCoordinate()), d_to_l(position.GetYCoordinate()));
}
