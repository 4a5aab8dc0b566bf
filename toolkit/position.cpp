// Arithmetic on centimetre positions.
#include "position.h"

Position operator+(const Position& left, const Position& right) {
    return Position(left.GetXDistance() + right.GetXDistance(),
                    left.GetYDistance() + right.GetYDistance());
}

Position operator-(const Position& left, const Position& right) {
    // No clamping here: an x of 0.1 less 0.2 is passed on as -0.1.
    return Position(left.GetXDistance() - right.GetXDistance(),
                    left.GetYDistance() - right.GetYDistance());
}

// Compares exactly, without a tolerance, so places reached by different roundings can come out
// unequal.
bool operator==(const Position& left, const Position& right) {
    return left.GetXDistance() == right.GetXDistance() &&
           left.GetYDistance() == right.GetYDistance();
}

bool operator!=(const Position& left, const Position& right) {
    // Derived from ==, so the two stay opposites if the comparison changes.
    return !(left == right);
}
