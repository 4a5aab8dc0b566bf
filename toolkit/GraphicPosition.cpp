// Arithmetic on pixel points.
#include "GraphicPosition.h"

#include <algorithm>
#include <climits>

namespace {

// A sum or difference beyond an int stops at the int's limit.
int Saturated(long long value) {
    // The clamp comes before the narrowing, so the cast always gets a value an int can hold:
    // 2147483648 becomes 2147483647.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

// Widening the left operand makes the whole addition long long; adding first as int would overflow
// before Saturated() could see the sum.
GraphicPosition operator+(const GraphicPosition& left, const GraphicPosition& right) {
    return GraphicPosition(
        Saturated(static_cast<long long>(left.GetXCoordinate()) + right.GetXCoordinate()),
        Saturated(static_cast<long long>(left.GetYCoordinate()) + right.GetYCoordinate()));
}

// Subtracting INT_MIN from 0 gives 2147483648, which stops at INT_MAX.
GraphicPosition operator-(const GraphicPosition& left, const GraphicPosition& right) {
    return GraphicPosition(
        Saturated(static_cast<long long>(left.GetXCoordinate()) - right.GetXCoordinate()),
        Saturated(static_cast<long long>(left.GetYCoordinate()) - right.GetYCoordinate()));
}

bool operator==(const GraphicPosition& left, const GraphicPosition& right) {
    return left.GetXCoordinate() == right.GetXCoordinate() &&
           left.GetYCoordinate() == right.GetYCoordinate();
}

// Defined through ==, so the two cannot disagree.
bool operator!=(const GraphicPosition& left, const GraphicPosition& right) {
    return !(left == right);
}
