// The alert box's "O K" push button, a child window that draws its own face.
#include "Private.h"

#include "Alert.h"

#include <iostream>

#include "ButtonGraphic.h"
#include "Colours.h"
#include "Connection.h"
#include "ErrorPolicy.h"
#include "Placement.h"

ButtonWindow::~ButtonWindow() {
    if (Status == WindowOpen) {
        Close();
    }
}

int ButtonWindow::Open(const unsigned long& parent, int parentWidth, int parentHeight) {
    const PixelPoint corner = ButtonCorner(parentWidth, parentHeight);
    DeviceX = static_cast<int>(corner.X);
    DeviceY = static_cast<int>(corner.Y);
    DeviceWidth = ButtonWidth;
    DeviceHeight = ButtonHeight;
    WindowId = XCreateSimpleWindow(display, parent, DeviceX, DeviceY, ButtonWidth, ButtonHeight, 1,
                                   BlackPixel(display, ScreenNbr), ButtonColorTable[ButtonFace]);
    if (WindowId == 0) {
        std::cout << "Error opening window in function ButtonAsWindow::Open.\n";
        Status = WindowFailure;
        return WindowFailure;
    }
    // The button goes with its alert, which another client may destroy at any moment.
    AbsorbErrorsOn(WindowId);
    XMapWindow(display, WindowId);
    XSelectInput(display, WindowId,
                 ButtonPressMask | ButtonReleaseMask | ExposureMask | OwnerGrabButtonMask);
    State = ButtonUp;
    DrawFace();
    Status = WindowOpen;
    return WindowOpen;
}

void ButtonWindow::DrawFace() const {
    const bool pressed = State == ButtonDown;
    // Lit from the top left when released, from the bottom right when pressed; the label
    // moves with its frame's corner.
    ButtonGraphic face(ButtonMessage, pressed ? OkayDownPosition : OkayUpPosition,
                       Position(static_cast<float>(DeviceWidth), static_cast<float>(DeviceHeight)),
                       ButtonColorTable[pressed ? ButtonDarkEdge : ButtonLightEdge],
                       ButtonColorTable[pressed ? ButtonLightEdge : ButtonDarkEdge], WindowId);
}

void ButtonWindow::RefreshEvent() {
    DrawFace();
}

void ButtonWindow::MouseClickEvent(const ButtonState& state) {
    State = state == ButtonUp ? ButtonUp : ButtonDown;
    DrawFace();
}

void ButtonWindow::Close() {
    if (Status == WindowOpen) {
        XDestroyWindow(display, WindowId);
        Status = WindowClosed;
    }
}
