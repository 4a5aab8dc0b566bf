// Message graphics and the context helper that places their text.
#include "Private.h"

#include "MessageGraphic.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>

#include "Colours.h"
#include "Connection.h"
#include "Hints.h"
#include "Miscellaneous.h"
#include "Placement.h"
#include "TextLine.h"
#include "Wire.h"

namespace {

// A coordinate the 32-bit text location can hold.
int Clamped(int64_t value) {
    // A value beyond either end becomes that end, so 3000000000 is stored as 2147483647, where a
    // bare cast would give an unrelated number.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

MessageGraphic::MessageGraphic(const GraphicType& type)
    : GraphicNode(type), TextLocation(DeviceOrigin) {}

// With a drawable of 0 the graphic is only built, and its text location stays at DeviceOrigin
// until something places it; any other drawable is drawn on at once.
MessageGraphic::MessageGraphic(const std::string& text, const color& colour,
                               const Position& upperLeft, const Position& lowerRight,
                               unsigned long drawable)
    : GraphicNode(MessageGraphicType, colour, upperLeft, lowerRight), MessageText(text),
      TextLocation(DeviceOrigin) {
    if (drawable != 0) {
        MessageGraphic::Draw(drawable);
    }
}

int MessageGraphic::GetMessageLength() const {
    return TextLength(MessageText.size());
}

// Averages the two corners and gives TextStart that midpoint with the text's size in pixels. The
// division drops the half: sides at 10 and 31 give a middle of 20.
void MessageGraphic::SetTextLocation(unsigned int width, unsigned int height) {
    const GraphicPosition upperLeft = GetUpperLeft();
    const GraphicPosition lowerRight = GetLowerRight();
    // In 64 bits, so that corners far off the screen cannot overflow the sums.
    const int64_t middleX =
        (static_cast<int64_t>(lowerRight.GetXCoordinate()) + upperLeft.GetXCoordinate()) / 2;
    const int64_t middleY =
        (static_cast<int64_t>(lowerRight.GetYCoordinate()) + upperLeft.GetYCoordinate()) / 2;
    const PixelPoint start = TextStart(middleX, middleY, width, height);
    TextLocation = GraphicPosition(Clamped(start.X), Clamped(start.Y));
}

void MessageGraphic::Draw(unsigned long drawable) {
    // Checked first because the colour is used below as an index into ColorTable.
    if (!KnownColor(GetColor())) {
        return;
    }
    XFontStruct* font = nullptr;
    // Besides making the context, this call places the text of this graphic, so TextLocation must
    // be read only after it. The graphic's own colour becomes the background, behind black text.
    GC context = GetGraphicsContext(drawable, BlackPixel(display, ScreenNbr),
                                    ColorTable[GetColor()], MessageText, this, &font, WindowFont);
    if (font != nullptr) {
        TextLine(font, MessageText, "MessageGraphic")
            .Draw(drawable, context, TextLocation.GetXCoordinate(), TextLocation.GetYCoordinate());
    } else {
        // The server's default font cannot be asked what it holds: the bytes as they are.
        XDrawImageString(display, drawable, context, TextLocation.GetXCoordinate(),
                         TextLocation.GetYCoordinate(), MessageText.data(), GetMessageLength());
    }
    // The context and the font are obtained anew by each call, so both are released here, once the
    // drawing has used them.
    XFreeGC(display, context);
    if (font != nullptr) {
        XFreeFont(display, font);
    }
}

// The font is dereferenced, so it must not be null. Its ascent plus descent is the height,
// whatever letters the text has.
void PlaceText(MessageGraphic& graphic, const std::string& text, XFontStruct* font) {
    // The drawing that follows gives the text's hints.
    const QuietHints quiet;
    const int width = TextLine(font, text, "MessageGraphic").Width();
    graphic.SetTextLocation(static_cast<unsigned int>(width),
                            static_cast<unsigned int>(font->ascent + font->descent));
}

// The caller must free both the context returned and the font left in *font.
GC GetGraphicsContext(unsigned long drawable, unsigned long foreground, unsigned long background,
                      const std::string& text, MessageGraphic* graphic, XFontStruct** font,
                      const std::string& fontName) {
    if (LoadFont(font, fontName) == 0) {
        std::cout << "In function: LoadFont\n"
                  << "Unable to allocate memory to a font structure.\n";
        GiveUp();
        // Reached only if GiveUp returns: the text is not placed, and the context has X's default
        // values.
        return XCreateGC(display, drawable, 0, nullptr);
    }
    PlaceText(*graphic, text, *font);
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    values.font = (*font)->fid;
    // The mask names just the three fields filled in; the others are uninitialised, so setting
    // another needs its bit here too.
    return XCreateGC(display, drawable, GCForeground | GCBackground | GCFont, &values);
}
