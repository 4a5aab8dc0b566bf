// SimpleWindow's drawing and text: each primitive draws on the window and the same into its
// backing pixmap, then pumps.
#include "WindowManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Graphic.h"
#include "Placement.h"

namespace {

// The pixel box between two corners, converted coordinate by coordinate. Reversed corners
// give the same box as ordered ones.
XRectangle BoxBetween(const Position& first, const Position& second) {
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

// No byte of a longer text could land on a coordinate X can carry, and the width Xlib sums
// for it stays far from overflowing an int.
constexpr int LongestDrawnText = 32767;

Position CentreOf(const Position& upperLeft, const Position& lowerRight) {
    return Position((upperLeft.GetXDistance() + lowerRight.GetXDistance()) / 2,
                    (upperLeft.GetYDistance() + lowerRight.GetYDistance()) / 2);
}

} // namespace

template <typename Draw>
void SimpleWindow::OnWindowAndCopy(unsigned long foreground, unsigned long background,
                                   Draw draw) const {
    GC context = GetGraphicsContext(WindowId, foreground, background);
    draw(WindowId, context);
    XFreeGC(display, context);
    context = GetGraphicsContext(BackingPixmap, foreground, background);
    draw(BackingPixmap, context);
    XFreeGC(display, context);
}

void SimpleWindow::RenderRectangle(const Position& upperLeft, const Position& lowerRight,
                                   const color& fill, bool border) {
    if (HasLiveWindow()) {
        const XRectangle box = BoxBetween(upperLeft, lowerRight);
        OnWindowAndCopy(ColorTable[fill], ColorTable[White], [&](Drawable drawable, GC context) {
            XFillRectangle(display, drawable, context, box.x, box.y, box.width, box.height);
            if (border) {
                XSetForeground(display, context, ColorTable[Black]);
            }
            XDrawRectangle(display, drawable, context, box.x, box.y, box.width, box.height);
        });
    }
    PumpIfStarting();
}

void SimpleWindow::RenderEllipse(const Position& upperLeft, const Position& lowerRight,
                                 const color& fill, bool border) {
    if (HasLiveWindow()) {
        const XRectangle box = BoxBetween(upperLeft, lowerRight);
        OnWindowAndCopy(ColorTable[fill], ColorTable[White], [&](Drawable drawable, GC context) {
            XFillArc(display, drawable, context, box.x, box.y, box.width, box.height, 0,
                     FullCircle);
            if (border) {
                XSetForeground(display, context, ColorTable[Black]);
            }
            XDrawArc(display, drawable, context, box.x, box.y, box.width, box.height, 0,
                     FullCircle);
        });
    }
    PumpIfStarting();
}

void SimpleWindow::DrawPolygon(std::vector<XPoint>& points, const color& fill, bool border) {
    XPoint* list = points.data();
    const int count = static_cast<int>(points.size());
    OnWindowAndCopy(ColorTable[fill], ColorTable[White], [&](Drawable drawable, GC context) {
        XFillPolygon(display, drawable, context, list, count, Complex, CoordModeOrigin);
        if (border) {
            XSetForeground(display, context, ColorTable[Black]);
        }
        XDrawLines(display, drawable, context, list, count, CoordModeOrigin);
    });
}

void SimpleWindow::RenderPolygon(const Position* points, int count, const color& fill,
                                 bool border) {
    if (HasLiveWindow() && points != nullptr && count >= 1) {
        std::vector<XPoint> closed;
        for (const WirePoint& point : ClosedPolygon(points, count)) {
            closed.push_back({point.X, point.Y});
        }
        DrawPolygon(closed, fill, border);
    }
    PumpIfStarting();
}

void SimpleWindow::RenderPolygon(const std::vector<Position>& points, int count, const color& fill,
                                 bool border) {
    const int available = static_cast<int>(std::min<size_t>(points.size(), INT_MAX));
    RenderPolygon(points.data(), std::min(count, available), fill, border);
}

void SimpleWindow::RenderLine(const Position& start, const Position& end, const color& colour,
                              float thickness) {
    if (HasLiveWindow()) {
        const int x1 = WireCoordinate(l_to_d(start.GetXDistance()));
        const int y1 = WireCoordinate(l_to_d(start.GetYDistance()));
        const int x2 = WireCoordinate(l_to_d(end.GetXDistance()));
        const int y2 = WireCoordinate(l_to_d(end.GetYDistance()));
        const unsigned int width =
            static_cast<unsigned int>(std::clamp(l_to_d(thickness), 0, 32767));
        // Both pixels are the line's colour, so the double dashes make one unbroken line.
        OnWindowAndCopy(ColorTable[colour], ColorTable[colour], [&](Drawable drawable, GC context) {
            XSetLineAttributes(display, context, width, LineDoubleDash, CapRound, JoinRound);
            XDrawLine(display, drawable, context, x1, y1, x2, y2);
        });
    }
    PumpIfStarting();
}

void SimpleWindow::Erase(const Position& upperLeft, float width, float height) {
    RenderRectangle(upperLeft, upperLeft + Position(width, height), White, false);
    PumpIfStarting();
}

void SimpleWindow::DrawBitMap(const unsigned long& pixmap, const Position& upperLeft,
                              const Position& size) {
    if (HasLiveWindow() && pixmap != 0) {
        const int x = WireCoordinate(l_to_d(upperLeft.GetXDistance()));
        const int y = WireCoordinate(l_to_d(upperLeft.GetYDistance()));
        const unsigned int width = WireSize(l_to_d(size.GetXDistance()));
        const unsigned int height = WireSize(l_to_d(size.GetYDistance()));
        OnWindowAndCopy(
            BlackPixel(display, ScreenNbr), ColorTable[White], [&](Drawable drawable, GC context) {
                XCopyArea(display, pixmap, drawable, context, 0, 0, width, height, x, y);
            });
    }
    PumpIfStarting();
}

void SimpleWindow::DrawText(const Position& centre, const char* text, size_t length,
                            const color& foreground, const color& background) {
    if (!HasLiveWindow()) {
        PumpIfStarting();
        return;
    }
    XFontStruct* font = nullptr;
    if (LoadFont(&font, WindowFont) == 0) {
        Terminate();
        return;
    }
    const int count = std::min(TextLength(length), LongestDrawnText);
    const int width = XTextWidth(font, text, count);
    const int height = font->ascent + font->descent;
    const PixelPoint start =
        TextStart(l_to_d(centre.GetXDistance()), l_to_d(centre.GetYDistance()), width, height);
    const int x = WireCoordinate(start.X);
    const int baseline = WireCoordinate(start.Y);
    OnWindowAndCopy(ColorTable[foreground], ColorTable[background],
                    [&](Drawable drawable, GC context) {
                        XSetFont(display, context, font->fid);
                        XDrawImageString(display, drawable, context, x, baseline, text, count);
                    });
    XFreeFont(display, font);
    PumpIfStarting();
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const char* text, const color& foreground, const color& background) {
    RenderText(CentreOf(upperLeft, lowerRight), text, foreground, background);
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const std::string& text, const color& foreground,
                              const color& background) {
    RenderText(CentreOf(upperLeft, lowerRight), text, foreground, background);
}

void SimpleWindow::RenderText(Position centre, const char* text, const color& foreground,
                              const color& background) {
    const char* characters = text == nullptr ? "" : text;
    DrawText(centre, characters, std::strlen(characters), foreground, background);
}

void SimpleWindow::RenderText(Position centre, const std::string& text, const color& foreground,
                              const color& background) {
    DrawText(centre, text.data(), text.size(), foreground, background);
}
