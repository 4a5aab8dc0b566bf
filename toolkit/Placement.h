// Where things go, in pixels, without asking the server: the text of windows and message
// graphics, the alert box and its push button, a polygon's corners, and whether a configure
// notification moves a window. The layout numbers of the alert and its button are named here
// once. Not installed.
#ifndef QUILLBY_PLACEMENT_H
#define QUILLBY_PLACEMENT_H

#include <cstdint>
#include <vector>

#include "position.h"

namespace quillby {

// The push button's face.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 35;

// The alert box: its size unless the title or the message needs more, the title width
// beyond which the box follows the title, and the margins around the title and the message.
constexpr int AlertWidth = 277;
constexpr int AlertHeight = 126;
constexpr int AlertTitleFits = 190;
constexpr int AlertTitleMargin = 10;
constexpr int AlertMessageMargin = 15;
constexpr int AlertScreenMargin = 20;

// The narrowest a resizable top-level window may be made.
constexpr int MinimumWindowWidth = 120;

struct PixelPoint {
    int64_t X;
    int64_t Y;
};

// Where a text of the given pixel size starts so that it is centred horizontally on the point,
// with its baseline half its height below it. Sizes are halved first, toward zero.
PixelPoint TextStart(int64_t centreX, int64_t centreY, int64_t width, int64_t height);

// The push button's corner inside a parent of the given size: about centred across it, at
// three quarters of its height.
PixelPoint ButtonCorner(int parentWidth, int parentHeight);

// The alert box's width for a title and a message of these pixel widths (the message's right
// edge measured from the box's left), on a screen this wide.
int AlertBoxWidth(int titleWidth, int messageRight, int screenWidth);

// The alert box's corner: centred across the screen, its middle at the screen's middle.
PixelPoint AlertCorner(int boxWidth, int screenWidth, int screenHeight);

// The size along one axis of a window's backing pixmap that holds current pixels (0: none yet)
// and must reach needed: unchanged when it does already, else the larger of needed and half as
// much again as current, at least 1 and never beyond the screen's size.
int CopyExtent(int current, int needed, int screen);

// True when a configure notification's geometry in pixels is the one a window reports in
// centimetres, compared in pixels.
bool RepeatsGeometry(float x, float y, float width, float height, int configuredX, int configuredY,
                     int configuredWidth, int configuredHeight);

// A polygon's corners as X carries them: the first count points converted to pixels and
// clamped to the wire, and the first again at the end to close it. Empty for a null pointer
// or a count below one.
struct WirePoint {
    short X;
    short Y;
};
std::vector<WirePoint> ClosedPolygon(const Position* points, int count);

} // namespace quillby

#endif
