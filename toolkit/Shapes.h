// What the files of SimpleWindow's shapes share: a shape's look, and the checks of its corners.
// Not installed.
#ifndef QUILLBY_SHAPES_H
#define QUILLBY_SHAPES_H

#include "Private.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Hints.h"
#include "WindowManagerState.h"

// What a shape is drawn with: its fill (when it has one), then its outline of a line width
// (0: X's thin line).
struct SimpleWindow::State::ShapeLook {
    bool Filled;
    unsigned long Fill;
    unsigned long Outline;
    unsigned int Width;
};

namespace quillby {

// The hints every shape drawn from two corners gives.
inline void CheckCorners(const char* operation, const Position& upperLeft,
                         const Position& lowerRight) {
    HintIfNotFinite(operation, {upperLeft.GetXDistance(), upperLeft.GetYDistance(),
                                lowerRight.GetXDistance(), lowerRight.GetYDistance()});
    HintIfReversed(operation, upperLeft, lowerRight);
}

// The vector form's count: at most the points the vector holds.
inline int UsablePoints(const std::vector<Position>& points, int count) {
    return std::min(count, static_cast<int>(std::min<size_t>(points.size(), INT_MAX)));
}

} // namespace quillby

#endif
