// SimpleWindow's lines, erasing, bitmaps and pictures: each primitive draws into the window's
// backing pixmap, grown first if the drawing reaches beyond it, and marks its box to be shown, then
// pumps; the box reaches the window with one copy when the toolkit hands control back.
#include "Private.h"

#include "SimpleWindowDrawing.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Backend.h"
#include "ColourPixels.h"
#include "Hints.h"
#include "PictureData.h"
#include "PixelBox.h"
#include "Placement.h"
#include "RequestSize.h"
#include "Trace.h"
#include "Wire.h"

void WindowState::HintIfNeverOpened(const char* operation) const {
    if (!WasOpened && Status == WindowClosed) {
        HintNeverOpened(operation, Title);
    }
}

bool WindowState::ShowDamage() {
    // Within the copy, which covers the window; the server clips what lies beyond the window.
    const int right = std::min(DamageRight, CopyWidth);
    const int bottom = std::min(DamageBottom, CopyHeight);
    const int left = std::max(DamageLeft, 0);
    const int top = std::max(DamageTop, 0);
    const bool damaged = DamageRight > DamageLeft;
    DamageLeft = DamageTop = DamageRight = DamageBottom = 0;
    if (!damaged || right <= left || bottom <= top || !HasLiveWindow()) {
        return damaged;
    }
    XCopyArea(display, BackingPixmap, WindowId, WindowContext(), left, top,
              static_cast<unsigned int>(right - left), static_cast<unsigned int>(bottom - top),
              left, top);
    return true;
}

void SimpleWindow::RenderLine(const Position& start, const Position& end, const color& colour,
                              float thickness) {
    const Traced traced({Data->Title, Data->LogicalWidth, Data->LogicalHeight}, start, end, colour,
                        thickness);
    Data->HintIfNeverOpened("RenderLine");
    HintIfNotFinite("RenderLine", {start.GetXDistance(), start.GetYDistance(), end.GetXDistance(),
                                   end.GetYDistance(), thickness});
    if (!HintIfUnknownColor("RenderLine", colour) && Data->HasLiveWindow()) {
        const int x1 = WireCoordinate(l_to_d(start.GetXDistance()));
        const int y1 = WireCoordinate(l_to_d(start.GetYDistance()));
        const int x2 = WireCoordinate(l_to_d(end.GetXDistance()));
        const int y2 = WireCoordinate(l_to_d(end.GetYDistance()));
        const unsigned int width = LineWidthOf(thickness);
        // Round caps and joins reach half the width beyond the ends; a whole width is safe.
        const int reach = static_cast<int>(width) + 1;
        // Both pixels are the line's colour, so the double dashes make one unbroken line.
        Data->OnWindowAndCopy(
            std::min(x1, x2) - reach, std::min(y1, y2) - reach, std::max(x1, x2) + reach,
            std::max(y1, y2) + reach, ColourPixel(colour), ColourPixel(colour),
            [&](Drawable drawable, GC context) {
                XSetLineAttributes(display, context, width, LineDoubleDash, CapRound, JoinRound);
                XDrawLine(display, drawable, context, x1, y1, x2, y2);
            });
    }
    Data->PumpIfStarting();
}

void SimpleWindow::Erase(const Position& upperLeft, float width, float height) {
    const Traced traced({Data->Title, Data->LogicalWidth, Data->LogicalHeight}, upperLeft, width,
                        height);
    Data->HintIfNeverOpened("Erase");
    HintIfNotFinite("Erase", {upperLeft.GetXDistance(), upperLeft.GetYDistance(), width, height});
    HintIfNegative("Erase", width, height);
    {
        const QuietHints quiet;
        RenderRectangle(upperLeft, upperLeft + Position(width, height), White, false);
    }
    Data->PumpIfStarting();
}

void SimpleWindow::DrawBitMap(const unsigned long& pixmap, const Position& upperLeft,
                              const Position& size) {
    const Traced traced("bitmap", {Data->Title, Data->LogicalWidth, Data->LogicalHeight}, upperLeft,
                        size);
    Data->HintIfNeverOpened("DrawBitMap");
    HintIfNotFinite("DrawBitMap", {upperLeft.GetXDistance(), upperLeft.GetYDistance(),
                                   size.GetXDistance(), size.GetYDistance()});
    HintIfNegative("DrawBitMap", size.GetXDistance(), size.GetYDistance());
    if (Data->HasLiveWindow() && pixmap != 0) {
        const int x = WireCoordinate(l_to_d(upperLeft.GetXDistance()));
        const int y = WireCoordinate(l_to_d(upperLeft.GetYDistance()));
        const unsigned int width = WireSize(l_to_d(size.GetXDistance()));
        const unsigned int height = WireSize(l_to_d(size.GetYDistance()));
        Data->OnWindowAndCopy(
            x, y, x + static_cast<int>(width), y + static_cast<int>(height),
            BlackPixel(display, ScreenNbr), ColorTable[White], [&](Drawable drawable, GC context) {
                XCopyArea(display, pixmap, drawable, context, 0, 0, width, height, x, y);
            });
    }
    Data->PumpIfStarting();
}

void WindowState::DrawPictureBox(const Picture::Pixels& pixels, int x, int y, unsigned int width,
                                 unsigned int height) {
    if (width == 0 || height == 0) {
        return;
    }
    OnWindowAndCopy(x, y, x + static_cast<int>(width), y + static_cast<int>(height),
                    ColorTable[White], ColorTable[White], [&](Drawable drawable, GC) {
                        Backend.CompositePicture(pixels, drawable, BackingPixmap, x, y, width,
                                                 height);
                    });
}

void SimpleWindow::DrawPicture(const Picture& picture, const Position& upperLeft) {
    // The size from the pixels here: GetWidth would link the decoders into every program.
    const Traced traced(
        "picture", {Data->Title, Data->LogicalWidth, Data->LogicalHeight}, upperLeft,
        picture.IsLoaded()
            ? d_to_l(GraphicPosition(picture.Data->Image.Width, picture.Data->Image.Height))
            : Position(0.0f, 0.0f));
    Data->HintIfNeverOpened("DrawPicture");
    HintIfNotFinite("DrawPicture", {upperLeft.GetXDistance(), upperLeft.GetYDistance()});
    if (Data->HasLiveWindow() && picture.IsLoaded()) {
        Data->DrawPictureBox(*picture.Data, WireCoordinate(l_to_d(upperLeft.GetXDistance())),
                             WireCoordinate(l_to_d(upperLeft.GetYDistance())),
                             static_cast<unsigned int>(picture.Data->Image.Width),
                             static_cast<unsigned int>(picture.Data->Image.Height));
    }
    Data->PumpIfStarting();
}

void SimpleWindow::DrawPicture(const Picture& picture, const Position& upperLeft,
                               const Position& lowerRight) {
    const Traced traced("picture", {Data->Title, Data->LogicalWidth, Data->LogicalHeight},
                        upperLeft, lowerRight - upperLeft);
    Data->HintIfNeverOpened("DrawPicture");
    HintIfNotFinite("DrawPicture", {upperLeft.GetXDistance(), upperLeft.GetYDistance(),
                                    lowerRight.GetXDistance(), lowerRight.GetYDistance()});
    HintIfReversed("DrawPicture", upperLeft, lowerRight);
    if (Data->HasLiveWindow() && picture.IsLoaded()) {
        const XRectangle box = BoxBetween(upperLeft, lowerRight);
        Data->DrawPictureBox(*picture.Data, box.x, box.y, box.width, box.height);
    }
    Data->PumpIfStarting();
}
