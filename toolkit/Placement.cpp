// Pixel placement arithmetic shared by window text, message graphics and alert boxes.
#include "Placement.h"

#include <algorithm>
#include <climits>

#include "Miscellaneous.h"
#include "Wire.h"

namespace quillby {

PixelPoint TextStart(int64_t centreX, int64_t centreY, int64_t width, int64_t height) {
    return PixelPoint{centreX - width / 2, centreY + height / 2};
}

PixelPoint ButtonCorner(int parentWidth, int parentHeight) {
    return PixelPoint{parentWidth / 2 - ButtonWidth / 2,
                      (3 * static_cast<int64_t>(parentHeight)) / 4 - ButtonHeight / 2};
}

int AlertBoxWidth(int titleWidth, int messageRight, int screenWidth) {
    // In 64 bits, so that no width an int can hold overflows on the way.
    int64_t width = AlertWidth;
    if (titleWidth > AlertTitleFits) {
        width = titleWidth < screenWidth ? int64_t{titleWidth} + AlertTitleMargin
                                         : int64_t{screenWidth} - AlertScreenMargin;
    }
    const int64_t messageWidth = int64_t{messageRight} + AlertMessageMargin;
    if (width < messageWidth && messageWidth < screenWidth) {
        width = messageWidth;
    } else if (messageWidth > screenWidth) {
        width = int64_t{screenWidth} - AlertScreenMargin;
    }
    return static_cast<int>(std::clamp<int64_t>(width, INT_MIN, INT_MAX));
}

PixelPoint AlertCorner(int boxWidth, int screenWidth, int screenHeight) {
    return PixelPoint{screenWidth / 2 - boxWidth / 2, screenHeight / 2 - AlertHeight / 2};
}

int CopyExtent(int current, int needed, int screen) {
    if (current > 0 && needed <= current) {
        return current;
    }
    const int64_t grown = std::max<int64_t>(needed, int64_t{current} + current / 2);
    return static_cast<int>(std::clamp<int64_t>(grown, 1, std::max(screen, 1)));
}

bool RepeatsGeometry(float x, float y, float width, float height, int configuredX, int configuredY,
                     int configuredWidth, int configuredHeight) {
    return l_to_d(width) == configuredWidth && l_to_d(height) == configuredHeight &&
           l_to_d(x) == configuredX && l_to_d(y) == configuredY;
}

std::vector<WirePoint> ClosedPolygon(const Position* points, int count) {
    std::vector<WirePoint> closed;
    if (points == nullptr || count < 1) {
        return closed;
    }
    closed.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        closed.push_back({WireCoordinate(l_to_d(points[i].GetXDistance())),
                          WireCoordinate(l_to_d(points[i].GetYDistance()))});
    }
    closed.push_back(closed.front());
    return closed;
}

} // namespace quillby
