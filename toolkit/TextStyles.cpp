// A window's text style (its size and bold), and text drawn beyond WindowFont's one line on its
// block: without the block, at its corner, sized, bold, in lines.
#include "Private.h"

#include "WindowManagerState.h"

#include <climits>

#include "Backend.h"
#include "ColourPixels.h"
#include "PixelBox.h"
#include "Placement.h"
#include "SimpleWindowDrawing.h"
#include "TextLine.h"
#include "TextLines.h"
#include "Trace.h"
#include "Wire.h"

namespace quillby {

int TextLines::Width() const {
    int widest = 0;
    for (const int width : Widths) {
        widest = std::max(widest, width);
    }
    return widest;
}

namespace {

// WindowFont's (or its bold form's) one line, as RenderText has always drawn it.
class CoreLine : public TextLines {
public:
    CoreLine(XFontStruct* font, const std::string& text, const char* operation)
        : Font(font), Text(text),
          Line(font, Text.data(), DrawnLength(Text.data(), Text.size()), operation) {
        Widths.push_back(Line.Width());
        Ascent = font->ascent;
        Descent = font->descent;
        Reach = std::max(
            {Line.Overhang(), Line.Underhang(), Line.Top() - Ascent, Line.Bottom() + 1 - Descent});
        FillsBlock = true;
    }
    void DrawLine(unsigned long drawable, bool, GC context, size_t, int x, int baseline,
                  bool block) const override {
        XSetFont(display, context, Font->fid);
        Line.Draw(drawable, context, x, baseline, block);
    }

private:
    XFontStruct* Font;
    std::string Text;
    TextLine Line;
};

// Where a line starts: the left end of its baseline.
struct LineStart {
    int X;
    int Baseline;
};

// Centred, each line on the point across, and the lines' block half its height above the
// point, one descent lower, as one line's baseline lies half its height below it; at a
// corner, each line from the corner down.
std::vector<LineStart> PlaceLines(const TextLines& lines, int x, int y, bool atCorner) {
    std::vector<LineStart> starts;
    const long long height = lines.LineHeight();
    const long long above = (static_cast<long long>(lines.Widths.size()) - 1) * height / 2;
    for (size_t line = 0; line < lines.Widths.size(); ++line) {
        const long long below = static_cast<long long>(line) * height;
        if (atCorner) {
            starts.push_back({x, WireCoordinate(y + lines.Ascent + below)});
        } else {
            const PixelPoint start = TextStart(x, y, lines.Widths[line], height);
            starts.push_back({WireCoordinate(start.X), WireCoordinate(start.Y - above + below)});
        }
    }
    return starts;
}

// The text styles' part of the backend, filled during static initialisation.
const bool StyledTextWired = (
    Backend.DrawStyledText =
        [](WindowState& window, const Position& place, const std::string& text,
           const color& foreground, const color* background, bool atCorner, const char* operation) {
            window.DrawStyledText(place, text, foreground, background, atCorner, operation);
        },
    true);

} // namespace

std::unique_ptr<TextLines> LayText(const std::string& text, float size, bool bold,
                                   const char* operation) {
    if (size > 0 && Backend.LaySizedText != nullptr) {
        std::unique_ptr<TextLines> sized =
            Backend.LaySizedText(text, std::max(1, l_to_d(size)), bold, operation);
        if (sized != nullptr) {
            return sized;
        }
    }
    XFontStruct* font = bold ? WindowBoldFont() : WindowTextFont();
    if (font == nullptr) {
        return nullptr;
    }
    return std::make_unique<CoreLine>(font, text, operation);
}

} // namespace quillby

void WindowState::DrawStyledText(const Position& place, const std::string& text,
                                 const color& foreground, const color* background, bool atCorner,
                                 const char* operation) {
    const Traced traced({Title, LogicalWidth, LogicalHeight}, place, text, foreground,
                        background != nullptr ? *background : White,
                        {TextSize, TextBold, background != nullptr, atCorner});
    HintIfNeverOpened(operation);
    HintIfNotFinite(operation, {place.GetXDistance(), place.GetYDistance()});
    const bool known = !HintIfUnknownColor(operation, foreground) &&
                       (background == nullptr || !HintIfUnknownColor(operation, *background));
    if (!known || !HasLiveWindow()) {
        PumpIfStarting();
        return;
    }
    const std::unique_ptr<TextLines> lines = LayText(text, TextSize, TextBold, operation);
    if (lines == nullptr) {
        GiveUp();
        return;
    }
    const std::vector<LineStart> starts =
        PlaceLines(*lines, l_to_d(place.GetXDistance()), l_to_d(place.GetYDistance()), atCorner);
    int left = INT_MAX;
    int right = INT_MIN;
    for (size_t line = 0; line < starts.size(); ++line) {
        left = std::min(left, starts[line].X);
        right = std::max(right, starts[line].X + lines->Widths[line]);
    }
    const int top = starts.front().Baseline - lines->Ascent;
    const int bottom = top + lines->Height();
    const unsigned long ink = ColourPixel(foreground);
    const unsigned long block = background != nullptr ? ColourPixel(*background) : ink;
    OnWindowAndCopy(
        left - lines->Reach, top - lines->Reach, right + lines->Reach, bottom + lines->Reach, ink,
        block, [&](Drawable drawable, GC context) {
            if (background != nullptr && !lines->FillsBlock) {
                XSetForeground(display, context, block);
                XFillRectangle(display, drawable, context, WireCoordinate(left),
                               WireCoordinate(top), WireSize(right - left), WireSize(bottom - top));
                XSetForeground(display, context, ink);
            }
            for (size_t line = 0; line < starts.size(); ++line) {
                lines->DrawLine(drawable, drawable == BackingPixmap, context, line, starts[line].X,
                                starts[line].Baseline, background != nullptr);
            }
        });
    PumpIfStarting();
}

void SimpleWindow::RenderText(Position centre, const std::string& text, const color& foreground) {
    Data->DrawStyledText(centre, text, foreground, nullptr, false, "RenderText");
}

void SimpleWindow::RenderText(const Position& upperLeft, const Position& lowerRight,
                              const std::string& text, const color& foreground) {
    Data->DrawStyledText(CentreOf(upperLeft, lowerRight), text, foreground, nullptr, false,
                         "RenderText");
}

void SimpleWindow::RenderTextAt(const Position& upperLeft, const std::string& text,
                                const color& foreground, const color& background) {
    Data->DrawStyledText(upperLeft, text, foreground, &background, true, "RenderTextAt");
}

void SimpleWindow::RenderTextAt(const Position& upperLeft, const std::string& text,
                                const color& foreground) {
    Data->DrawStyledText(upperLeft, text, foreground, nullptr, true, "RenderTextAt");
}

void SimpleWindow::SetTextBold(bool bold) {
    Data->TextBold = bold;
}

float SimpleWindow::GetTextSize() const {
    return Data->TextSize;
}

bool SimpleWindow::IsTextBold() const {
    return Data->TextBold;
}
