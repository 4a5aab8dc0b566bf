// The drawing pattern that every primitive of a window follows, for the files of the window's
// drawing. Not installed.
#ifndef QUILLBY_SIMPLEWINDOWDRAWING_H
#define QUILLBY_SIMPLEWINDOWDRAWING_H

#include "X11.h"

#include <algorithm>

#include "Hints.h"
#include "WindowContext.h"
#include "WindowManagerState.h"

template <typename Draw>
void SimpleWindow::State::OnWindowAndCopy(int left, int top, int right, int bottom,
                                          unsigned long foreground, unsigned long background,
                                          Draw draw) {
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
