// The drawing pattern of a window's primitives, for every file that holds some: grow the copy,
// draw on it (and on the window when it must be), mark the box to be shown. Not installed.
#ifndef QUILLBY_ONWINDOWANDCOPY_H
#define QUILLBY_ONWINDOWANDCOPY_H

#include "Private.h"

#include "WindowManagerState.h"

#include <algorithm>

#include "Hints.h"
#include "SimpleWindowDrawing.h"

template <typename Draw>
void WindowState::OnWindowAndCopy(int left, int top, int right, int bottom,
                                  unsigned long foreground, unsigned long background, Draw draw) {
    CoverInCopy(right, bottom);
    // The copy stops at the screen's size; a window larger than the screen is drawn on beyond.
    const bool beyondTheCopy =
        std::min(right, DeviceWidth) > CopyWidth || std::min(bottom, DeviceHeight) > CopyHeight;
    if (beyondTheCopy) {
        HintBeyondTheCopy(Title, d_to_l(DisplayWidth(display, ScreenNbr)),
                          d_to_l(DisplayHeight(display, ScreenNbr)));
    }
    GC context = WindowContext();
    // A program that draws on the window itself sees the toolkit's drawing there in the order
    // it was made, as does a drawing that the copy cannot hold all of.
    const bool onWindow = DrawsOnWindow || beyondTheCopy;
    if (onWindow) {
        ShowDamage();
        XSetForeground(display, context, foreground);
        XSetBackground(display, context, background);
        XSetLineAttributes(display, context, 0, LineSolid, CapButt, JoinMiter);
        draw(WindowId, context);
    }
    XSetForeground(display, context, foreground);
    XSetBackground(display, context, background);
    XSetLineAttributes(display, context, 0, LineSolid, CapButt, JoinMiter);
    draw(BackingPixmap, context);
    if (onWindow) {
        return;
    }
    if (DamageRight <= DamageLeft) {
        DamageLeft = left;
        DamageTop = top;
        DamageRight = right;
        DamageBottom = bottom;
        ManagerState::Kept().Drawn.push_back(Owner);
    } else {
        DamageLeft = std::min(DamageLeft, left);
        DamageTop = std::min(DamageTop, top);
        DamageRight = std::max(DamageRight, right);
        DamageBottom = std::max(DamageBottom, bottom);
    }
}

#endif
