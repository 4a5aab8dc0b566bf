// SimpleWindow's text: one line centred on a point, drawn as the shapes are.
#include "Private.h"

#include "SimpleWindowDrawing.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Backend.h"
#include "ColourPixels.h"
#include "Hints.h"
#include "PixelBox.h"
#include "Placement.h"
#include "TextLine.h"
#include "Trace.h"
#include "Wire.h"

void WindowState::DrawText(const Position& centre, const char* text, size_t length,
                           const color& foreground, const color& background) {
    if (TextSize > 0 || TextBold) {
        Backend.DrawStyledText(*this, centre, std::string(text, length), foreground, &background,
                               false, "RenderText");
        return;
    }
    const Traced traced({Title, LogicalWidth, LogicalHeight}, centre, text, length, foreground,
                        background);
    HintIfNeverOpened("RenderText");
    HintIfNotFinite("RenderText", {centre.GetXDistance(), centre.GetYDistance()});
    const bool known = !HintIfUnknownColor("RenderText", foreground) &&
                       !HintIfUnknownColor("RenderText", background);
    if (!known || !HasLiveWindow()) {
        PumpIfStarting();
        return;
    }
    XFontStruct* font = WindowTextFont();
    if (font == nullptr) {
        GiveUp();
        return;
    }
    const TextLine line(font, text, DrawnLength(text, length), "RenderText");
    const int width = line.Width();
    const int height = font->ascent + font->descent;
    const PixelPoint start =
        TextStart(l_to_d(centre.GetXDistance()), l_to_d(centre.GetYDistance()), width, height);
    const int x = WireCoordinate(start.X);
    const int baseline = WireCoordinate(start.Y);
    // The background block, and glyphs that may stand out of their cells.
    const int left = x - line.Underhang();
    const int top = baseline - line.Top();
    const int right = static_cast<int>(
        std::min<long long>(static_cast<long long>(x) + width + line.Overhang(), INT_MAX));
    const int bottom = baseline + line.Bottom() + 1;
    OnWindowAndCopy(left, top, right, bottom, ColourPixel(foreground), ColourPixel(background),
                    [&](Drawable drawable, GC context) {
                        XSetFont(display, context, font->fid);
                        line.Draw(drawable, context, x, baseline);
                    });
    PumpIfStarting();
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const char* text, const color& foreground, const color& background) {
    RenderText(CentreOf(upperLeft, lowerRight), text, foreground, background);
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const std::string& text, const color& foreground,
                              const color& background) {
    RenderText(CentreOf(upperLeft, lowerRight), text, foreground, background);
}

void SimpleWindow::RenderText(Position centre, const char* text, const color& foreground,
                              const color& background) {
    if (text == nullptr) {
        HintNullText("RenderText");
    }
    const char* characters = text == nullptr ? "" : text;
    Data->DrawText(centre, characters, std::strlen(characters), foreground, background);
}

void SimpleWindow::RenderText(Position centre, const std::string& text, const color& foreground,
                              const color& background) {
    Data->DrawText(centre, text.data(), text.size(), foreground, background);
}
