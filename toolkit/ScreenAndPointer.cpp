// Where things are: the screen's size and the mouse pointer's place, in centimetres.
#include "Private.h"

#include "WindowManagerState.h"

#include "Hints.h"

float SimpleWindow::GetScreenWidth() const {
    Data->PumpIfStarting();
    return display != nullptr ? d_to_l(DisplayWidth(display, ScreenNbr)) : 0.0f;
}

float SimpleWindow::GetScreenHeight() const {
    Data->PumpIfStarting();
    return display != nullptr ? d_to_l(DisplayHeight(display, ScreenNbr)) : 0.0f;
}

Position SimpleWindow::GetMousePosition() const {
    Data->PumpIfStarting();
    if (!Data->HasLiveWindow()) {
        HintOnce("GetMousePosition", "not open",
                 "GetMousePosition on window \"" + Data->Title +
                     "\", which is not open, gives (0, 0): ask while it is open.");
        return Position(0.0f, 0.0f);
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;
    // On another screen of the display the pointer has no place in the window: (0, 0) then.
    if (XQueryPointer(display, Data->WindowId, &root, &child, &rootX, &rootY, &x, &y, &buttons) ==
        0) {
        return Position(0.0f, 0.0f);
    }
    return d_to_l(GraphicPosition(x, y));
}
