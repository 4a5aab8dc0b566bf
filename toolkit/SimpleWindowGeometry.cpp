// SimpleWindow's place and size, and its backing copy, which grows to cover the window.
#include "Private.h"

#include "WindowManagerState.h"

#include <climits>

#include "Backend.h"
#include "Placement.h"
#include "WindowContext.h"

GraphicPosition WindowState::PlaceOnScreen() const {
    // A real configure notification from inside a frame gives the place in the frame, and some
    // window managers send none when another client moves the frame.
    if (!Reparented || !HasLiveWindow()) {
        return GraphicPosition(DeviceX, DeviceY);
    }
    DrawableGeometry window;
    Window child = 0;
    int insideX = 0;
    int insideY = 0;
    if (GetGeometry(display, WindowId, window) &&
        XTranslateCoordinates(display, WindowId, window.Root, 0, 0, &insideX, &insideY, &child) !=
            0) {
        return GraphicPosition(insideX - static_cast<int>(window.Border),
                               insideY - static_cast<int>(window.Border));
    }
    return GraphicPosition(DeviceX, DeviceY);
}

float SimpleWindow::GetXPosition() const {
    Data->PumpIfStarting();
    return d_to_l(Data->PlaceOnScreen().GetXCoordinate());
}

float SimpleWindow::GetYPosition() const {
    Data->PumpIfStarting();
    return d_to_l(Data->PlaceOnScreen().GetYCoordinate());
}

float SimpleWindow::GetWidth() const {
    Data->PumpIfStarting();
    return d_to_l(Data->DeviceWidth);
}

float SimpleWindow::GetHeight() const {
    Data->PumpIfStarting();
    return d_to_l(Data->DeviceHeight);
}

Position SimpleWindow::GetPosition() const {
    Data->PumpIfStarting();
    const float y = GetYPosition();
    const float x = GetXPosition();
    return Position(x, y);
}

Position SimpleWindow::GetCenter() const {
    Data->PumpIfStarting();
    return Position(d_to_l(Data->DeviceWidth) * 0.5f, d_to_l(Data->DeviceHeight) * 0.5f);
}

void SimpleWindow::ConfigureEvent(const XEvent& event) {
    const XConfigureEvent& configure = event.xconfigure;
    Data->DeviceX = configure.x;
    Data->DeviceY = configure.y;
    Data->LogicalX = d_to_l(configure.x);
    Data->LogicalY = d_to_l(configure.y);
    Data->DeviceWidth = configure.width;
    Data->DeviceHeight = configure.height;
    Data->LogicalWidth = d_to_l(configure.width);
    Data->LogicalHeight = d_to_l(configure.height);
    if (Data->BackingPixmap != 0) {
        Data->CoverWindowInCopy();
    }
}

void WindowState::CoverWindowInCopy() {
    // One pixel more than the window, for an outline drawn along its right and bottom edges.
    // The copy never grows past the screen, so a size at the end of int's range saturates.
    CoverInCopy(DeviceWidth < INT_MAX ? DeviceWidth + 1 : INT_MAX,
                DeviceHeight < INT_MAX ? DeviceHeight + 1 : INT_MAX);
}

void WindowState::CoverInCopy(int right, int bottom) {
    const int width = CopyExtent(CopyWidth, right, DisplayWidth(display, ScreenNbr));
    const int height = CopyExtent(CopyHeight, bottom, DisplayHeight(display, ScreenNbr));
    if (width == CopyWidth && height == CopyHeight) {
        return;
    }
    const Pixmap grown =
        XCreatePixmap(display, RootWindow(display, ScreenNbr), static_cast<unsigned int>(width),
                      static_cast<unsigned int>(height),
                      static_cast<unsigned int>(DefaultDepth(display, ScreenNbr)));
    GC context = WindowContext();
    XSetForeground(display, context, ColorTable[White]);
    XSetBackground(display, context, ColorTable[White]);
    if (BackingPixmap != 0) {
        XCopyArea(display, BackingPixmap, grown, context, 0, 0,
                  static_cast<unsigned int>(CopyWidth), static_cast<unsigned int>(CopyHeight), 0,
                  0);
        if (Backend.ForgetPictureTarget != nullptr) {
            Backend.ForgetPictureTarget(BackingPixmap, true);
        }
        XFreePixmap(display, BackingPixmap);
    }
    // The rest: the strip right of the old pixels, then the one below them.
    if (width > CopyWidth) {
        XFillRectangle(display, grown, context, CopyWidth, 0,
                       static_cast<unsigned int>(width - CopyWidth),
                       static_cast<unsigned int>(height));
    }
    if (height > CopyHeight && CopyWidth > 0) {
        XFillRectangle(display, grown, context, 0, CopyHeight, static_cast<unsigned int>(CopyWidth),
                       static_cast<unsigned int>(height - CopyHeight));
    }
    BackingPixmap = grown;
    CopyWidth = width;
    CopyHeight = height;
}
