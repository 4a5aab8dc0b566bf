// Text measured in the window font.
#include "Private.h"

#include "Text.h"

#include <algorithm>

#include "Connection.h"
#include "Miscellaneous.h"
#include "WindowContext.h"
#include "TextLine.h"
#include "Wire.h"

float TextWidth(const std::string& text) {
    XFontStruct* font = display != nullptr ? WindowTextFont() : nullptr;
    if (font == nullptr) {
        return 0;
    }
    return d_to_l(
        TextLine(font, text.data(), DrawnLength(text.data(), text.size()), "TextWidth").Width());
}

float TextHeight() {
    XFontStruct* font = display != nullptr ? WindowTextFont() : nullptr;
    return font != nullptr ? d_to_l(font->ascent + font->descent) : 0;
}
