// Button faces, drawn through the message graphic's text placement.
#include "Private.h"

#include "ButtonGraphic.h"

#include "Colours.h"
#include "Connection.h"
#include "TextLine.h"
#include "Placement.h"

namespace {

// Before the display is open (a graphic built during static initialisation) there is no
// screen to ask; 0 is black on the usual visuals.
unsigned long ScreenBlack() {
    return display != nullptr ? BlackPixel(display, ScreenNbr) : 0;
}

} // namespace

ButtonGraphic::ButtonGraphic()
    : MessageGraphic(ButtonGraphicType), TopLeftPixel(ScreenBlack()),
      BottomRightPixel(ScreenBlack()) {}

ButtonGraphic::ButtonGraphic(const std::string& label, const Position& upperLeft,
                             const Position& lowerRight, unsigned long topLeftPixel,
                             unsigned long bottomRightPixel, unsigned long drawable)
    : MessageGraphic(label, NoColorNeeded, upperLeft, lowerRight, 0), TopLeftPixel(topLeftPixel),
      BottomRightPixel(bottomRightPixel) {
    SetType(ButtonGraphicType);
    if (drawable != 0) {
        ButtonGraphic::Draw(drawable);
    }
}

void ButtonGraphic::Draw(unsigned long drawable) {
    XFontStruct* font = nullptr;
    GC context = GetGraphicsContext(drawable, ButtonColorTable[ButtonFace], ColorTable[White],
                                    GetMessage(), this, &font, ButtonFont);
    if (font == nullptr) {
        // The context has the server's defaults; the face keeps its grey all the same.
        XSetForeground(display, context, ButtonColorTable[ButtonFace]);
    }
    XFillRectangle(display, drawable, context, 0, 0, ButtonWidth, ButtonHeight);
    DrawBevels(drawable, context);
    if (font != nullptr) {
        DrawLabel(drawable, context, font);
    }
    XFreeGC(display, context);
    if (font != nullptr) {
        XFreeFont(display, font);
    }
}

// Each line's end point is drawn, so the outermost right and bottom lines lie one pixel
// outside the face.
void ButtonGraphic::DrawBevels(unsigned long drawable, _XGC* context) const {
    XSetForeground(display, context, TopLeftPixel);
    for (int i = 0; i < 4; ++i) {
        XDrawLine(display, drawable, context, 0, i, ButtonWidth - i, i);
        XDrawLine(display, drawable, context, i, 0, i, ButtonHeight - i);
    }
    XSetForeground(display, context, BottomRightPixel);
    for (int i = 0; i < 4; ++i) {
        XDrawLine(display, drawable, context, ButtonWidth - i, i, ButtonWidth - i,
                  ButtonHeight - i);
        XDrawLine(display, drawable, context, i, ButtonHeight - i, ButtonWidth, ButtonHeight - i);
    }
}

// Centres the label in the frame from the origin to the upper-left corner, which stands in
// for the box only while the label is placed.
template <typename FontStruct>
void ButtonGraphic::DrawLabel(unsigned long drawable, _XGC* context, FontStruct* font) {
    const GraphicPosition upperLeft = GetUpperLeft();
    const GraphicPosition lowerRight = GetLowerRight();
    const std::string label = GetMessage();
    SetLocation(DeviceOrigin, upperLeft);
    PlaceText(*this, label, font);
    XSetForeground(display, context, BlackPixel(display, ScreenNbr));
    XSetBackground(display, context, ButtonColorTable[ButtonFace]);
    TextLine(font, label, "ButtonGraphic")
        .Draw(drawable, context, GetLocation().GetXCoordinate(), GetLocation().GetYCoordinate());
    SetLocation(upperLeft, lowerRight);
}
