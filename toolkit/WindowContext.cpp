// The graphics context and fonts that windows draw with, kept while the display is open.
#include "Private.h"

#include "WindowContext.h"

#include "Backend.h"
#include "Connection.h"
#include "Graphic.h"

namespace quillby {

namespace {

GC KeptContext = nullptr;
XFontStruct* KeptFont = nullptr;
XFontStruct* KeptBoldFont = nullptr;
bool BoldFontTried = false;

} // namespace

GC WindowContext() {
    if (KeptContext == nullptr) {
        // Without graphics exposures: every copy would otherwise send a NoExpose event, which
        // piles up in the queue while ApiMain draws.
        XGCValues values;
        values.graphics_exposures = XFalse;
        KeptContext =
            XCreateGC(display, RootWindow(display, ScreenNbr), GCGraphicsExposures, &values);
    }
    return KeptContext;
}

XFontStruct* WindowTextFont() {
    if (KeptFont == nullptr) {
        LoadFont(&KeptFont, WindowFont);
    }
    return KeptFont;
}

XFontStruct* WindowBoldFont() {
    if (!BoldFontTried) {
        BoldFontTried = true;
        KeptBoldFont = XLoadQueryFont(display, ButtonFont.c_str());
    }
    return KeptBoldFont != nullptr ? KeptBoldFont : WindowTextFont();
}

void ReleaseWindowDrawing() {
    if (Backend.ReleaseSizedFonts != nullptr) {
        Backend.ReleaseSizedFonts();
    }
    if (KeptBoldFont != nullptr) {
        XFreeFont(display, KeptBoldFont);
        KeptBoldFont = nullptr;
    }
    BoldFontTried = false;
    if (KeptContext != nullptr) {
        XFreeGC(display, KeptContext);
        KeptContext = nullptr;
    }
    if (KeptFont != nullptr) {
        XFreeFont(display, KeptFont);
        KeptFont = nullptr;
    }
}

} // namespace quillby
