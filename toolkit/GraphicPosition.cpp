// Arithmetic on pixel points.
#include "GraphicPosition.h"

GraphicPosition operator+(const GraphicPosition& left, const GraphicPosition& right) {
    return GraphicPosition(left.GetXCoordinate() + right.GetXCoordinate(),
                           left.GetYCoordinate() + right.GetYCoordinate());
}

GraphicPosition operator-(const GraphicPosition& left, const GraphicPosition& right) {
    return GraphicPosition(left.GetXCoordinate() - right.GetXCoordinate(),
                           left.GetYCoordinate() - right.GetYCoordinate());
}

bool operator==(const GraphicPosition& left, const GraphicPosition& right) {
    return left.GetXCoordinate() == right.GetXCoordinate() &&
           left.GetYCoordinate() == right.GetYCoordinate();
}

bool operator!=(const GraphicPosition& left, const GraphicPosition& right) {
    return !(left == right);
}
