// SimpleWindow's place and size, and its backing copy, which grows to cover the window.
#include "Private.h"

#include "WindowManagerState.h"

#include <climits>

#include "Backend.h"
#include "Placement.h"
#include "WindowContext.h"

void WindowState::PlaceOnScreen(int& x, int& y) const {
    x = DeviceX;
    y = DeviceY;
    // A real configure notification from inside a frame gives the place in the frame, and some
    // window managers send none when another client moves the frame.
    if (!Reparented || !HasLiveWindow()) {
        return;
    }
    Window root = 0;
    Window child = 0;
    int insideX = 0;
    int insideY = 0;
    int frameX = 0;
    int frameY = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(display, WindowId, &root, &frameX, &frameY, &width, &height, &border,
                     &depth) != 0 &&
        XTranslateCoordinates(display, WindowId, root, 0, 0, &insideX, &insideY, &child) != 0) {
        x = insideX - static_cast<int>(border);
        y = insideY - static_cast<int>(border);
    }
}

float SimpleWindow::GetXPosition() const {
    Data->PumpIfStarting();
    int x = 0;
    int y = 0;
    Data->PlaceOnScreen(x, y);
    return d_to_l(x);
}

float SimpleWindow::GetYPosition() const {
    Data->PumpIfStarting();
    int x = 0;
    int y = 0;
    Data->PlaceOnScreen(x, y);
    return d_to_l(y);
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
