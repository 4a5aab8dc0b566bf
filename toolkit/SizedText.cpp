// Text at a size: DejaVu Sans, and for what it lacks (Chinese, Japanese, Korean) the fonts
// fontconfig sorts after it, drawn by Xft. Every setting that shapes a glyph (anti-aliasing,
// hinting, no sub-pixel colour) is asked for here, so the same program on the same machine
// draws the same pixels whatever the desktop's settings. This unit is linked only into programs
// that set a text size or measure sized text.
// Xft's header brings XRender's, whose picture identifiers are named Picture like the
// toolkit's pictures: here they are XRenderPictureId.
#include <X11/Xlib.h>
#define Picture XRenderPictureId
#include <X11/Xft/Xft.h>
#undef Picture

#include "Private.h"

#include "WindowManagerState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <sstream>
#include <unordered_map>

#include "Backend.h"
#include "ColourPixels.h"
#include "Hints.h"
#include "Text.h"
#include "TextLine.h"
#include "TextLines.h"
#include "Utf8.h"
#include "Wire.h"

namespace {

// The families asked for, in this order: DejaVu for Latin, Greek and Cyrillic, then the CJK
// families Debian packages.
const char* const Families[] = {"DejaVu Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei",
                                "WenQuanYi Zen Hei", "Droid Sans Fallback"};

// The fonts of one pixel size and weight: fontconfig's sorted list, the best match first,
// each opened when a character first needs it.
struct Face {
    FcPattern* Asked = nullptr;
    FcFontSet* Sorted = nullptr;
    std::vector<XftFont*> Opened;
    std::vector<bool> Tried;
    // Each character drawn so far: its font, its glyph there and the glyph's measures.
    struct Drawn {
        XftFont* Font;
        FT_UInt Index;
        XGlyphInfo Info;
    };
    std::unordered_map<char32_t, Drawn> Characters;

    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    Face(int pixels, bool bold);
    ~Face();
    XftFont* Font(size_t place);
    // The first font of the list that has the character; the first font (whose box shows it
    // missing) when none has.
    XftFont* FontFor(char32_t character);
    // The character's font, glyph and measures, found once.
    const Drawn& Glyph(char32_t character);
};

// Whether glyphs are smoothed: on a TrueColor screen. A colour map's cells hold no blend of the
// text's colour with what lies below it, so there each pixel is the text's colour or is left.
bool SmoothScreen() {
    return DefaultVisual(display, ScreenNbr)->c_class == TrueColor;
}

Face::Face(int pixels, bool bold) : Asked(FcPatternCreate()) {
    for (const char* family : Families) {
        FcPatternAddString(Asked, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    FcPatternAddDouble(Asked, FC_PIXEL_SIZE, pixels);
    FcPatternAddInteger(Asked, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(Asked, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(Asked, FC_SCALABLE, FcTrue);
    FcPatternAddBool(Asked, FC_ANTIALIAS, SmoothScreen() ? FcTrue : FcFalse);
    FcPatternAddBool(Asked, XFT_RENDER, SmoothScreen() ? FcTrue : FcFalse);
    FcPatternAddBool(Asked, FC_HINTING, FcTrue);
    FcPatternAddInteger(Asked, FC_HINT_STYLE, FC_HINT_SLIGHT);
    FcPatternAddBool(Asked, FC_AUTOHINT, FcFalse);
    FcPatternAddInteger(Asked, FC_RGBA, FC_RGBA_NONE);
    FcPatternAddInteger(Asked, FC_LCD_FILTER, FC_LCD_NONE);
    FcConfigSubstitute(nullptr, Asked, FcMatchPattern);
    XftDefaultSubstitute(display, ScreenNbr, Asked);
    FcResult result = FcResultNoMatch;
    Sorted = FcFontSort(nullptr, Asked, FcTrue, nullptr, &result);
    const size_t count = Sorted != nullptr ? static_cast<size_t>(Sorted->nfont) : 0;
    Opened.assign(count, nullptr);
    Tried.assign(count, false);
}

Face::~Face() {
    for (XftFont* font : Opened) {
        if (font != nullptr) {
            XftFontClose(display, font);
        }
    }
    if (Sorted != nullptr) {
        FcFontSetDestroy(Sorted);
    }
    FcPatternDestroy(Asked);
}

XftFont* Face::Font(size_t place) {
    if (place >= Opened.size()) {
        return nullptr;
    }
    if (!Tried[place]) {
        Tried[place] = true;
        FcPattern* prepared = FcFontRenderPrepare(nullptr, Asked, Sorted->fonts[place]);
        if (prepared != nullptr) {
            // The font takes the pattern, and gives it back when it cannot be opened.
            Opened[place] = XftFontOpenPattern(display, prepared);
            if (Opened[place] == nullptr) {
                FcPatternDestroy(prepared);
            }
        }
    }
    return Opened[place];
}

XftFont* Face::FontFor(char32_t character) {
    size_t chosen = 0;
    for (size_t place = 0; place < Opened.size(); ++place) {
        // The sorted fonts' character sets tell without opening them.
        FcCharSet* characters = nullptr;
        if (FcPatternGetCharSet(Sorted->fonts[place], FC_CHARSET, 0, &characters) ==
                FcResultMatch &&
            FcCharSetHasChar(characters, character) && Font(place) != nullptr) {
            chosen = place;
            break;
        }
    }
    return Font(chosen);
}

const Face::Drawn& Face::Glyph(char32_t character) {
    const auto found = Characters.find(character);
    if (found != Characters.end()) {
        return found->second;
    }
    Drawn drawn{FontFor(character), 0, {}};
    drawn.Index = XftCharIndex(display, drawn.Font, character);
    XftGlyphExtents(display, drawn.Font, &drawn.Index, 1, &drawn.Info);
    return Characters.emplace(character, drawn).first->second;
}

// A program that draws in many sizes keeps at most this many faces; past it they all go.
constexpr size_t MostFaces = 64;
std::map<std::pair<int, bool>, std::unique_ptr<Face>> Faces;

// Xft's state for the backing copy drawn on last, turned to another copy when one is drawn on.
// Its picture keeps the pixmap it was made of, even once the toolkit freed that pixmap, until
// it turns to the next, so it never names a pixmap that is gone.
XftDraw* KeptDraw = nullptr;

XftDraw* CopyDraw(unsigned long pixmap) {
    if (KeptDraw == nullptr) {
        KeptDraw = XftDrawCreate(display, pixmap, DefaultVisual(display, ScreenNbr),
                                 DefaultColormap(display, ScreenNbr));
    } else if (XftDrawDrawable(KeptDraw) != pixmap) {
        XftDrawChange(KeptDraw, pixmap);
    }
    return KeptDraw;
}

void ReleaseFaces() {
    if (KeptDraw != nullptr) {
        XftDrawDestroy(KeptDraw);
        KeptDraw = nullptr;
    }
    Faces.clear();
}

Face& FaceOf(int pixels, bool bold) {
    std::unique_ptr<Face>& face = Faces[{pixels, bold}];
    if (face == nullptr) {
        if (Faces.size() > MostFaces) {
            Faces.clear();
            return FaceOf(pixels, bold);
        }
        face = std::make_unique<Face>(pixels, bold);
    }
    return *face;
}

struct Glyph {
    XftFont* Font;
    FT_UInt Index;
    int X;
};

// Lines of glyphs, each glyph at its pen position from its line's start: all the glyphs in one
// list, and where each line's end in it.
class SizedLines : public quillby::TextLines {
public:
    SizedLines(Face& face, XftFont* first, const std::string& text, const char* operation);
    void DrawLine(unsigned long drawable, bool isCopy, GC context, size_t line, int x, int baseline,
                  bool) const override;

private:
    std::vector<Glyph> Glyphs;
    std::vector<size_t> LineEnds;
};

SizedLines::SizedLines(Face& face, XftFont* first, const std::string& text, const char* operation) {
    Ascent = first->ascent;
    Descent = first->descent;
    bool invalid = false;
    // Cut between characters, so a long text gets no stray replacement character.
    const size_t length = static_cast<size_t>(quillby::DrawnLength(text.data(), text.size()));
    const std::u32string characters = quillby::DecodeUtf8(text.data(), length, &invalid);
    if (invalid) {
        quillby::HintInvalidText(operation);
    }
    Glyphs.reserve(characters.size());
    long long pen = 0;
    // How far ink reaches before the line's start, past its end, above and below its block.
    long long before = 0;
    long long lineEnd = 0;
    long long after = 0;
    long long above = 0;
    long long below = 0;
    const auto endLine = [&] {
        LineEnds.push_back(Glyphs.size());
        Widths.push_back(static_cast<int>(std::min<long long>(pen, INT_MAX)));
        after = std::max(after, lineEnd - pen);
        pen = 0;
        lineEnd = 0;
    };
    for (const char32_t character : characters) {
        if (character == U'\n') {
            endLine();
            continue;
        }
        const Face::Drawn& glyph = face.Glyph(character);
        const XGlyphInfo& info = glyph.Info;
        Glyphs.push_back(
            {glyph.Font, glyph.Index, static_cast<int>(std::min<long long>(pen, INT_MAX))});
        before = std::max<long long>(before, info.x - pen);
        lineEnd = std::max<long long>(lineEnd, pen - info.x + info.width);
        above = std::max<long long>(above, info.y - Ascent);
        below = std::max<long long>(below, info.height - info.y - Descent);
        pen += info.xOff;
    }
    endLine();
    Reach = static_cast<int>(
        std::min<long long>(std::max<long long>({before, after, above, below}) + 1, 32767));
}

void SizedLines::DrawLine(unsigned long drawable, bool isCopy, GC context, size_t line, int x,
                          int baseline, bool) const {
    XGCValues values;
    XGetGCValues(display, context, GCForeground, &values);
    const quillby::ScreenColour shown = quillby::ScreenColourOf(values.foreground);
    XftColor colour;
    colour.pixel = values.foreground;
    colour.color = {shown.Red, shown.Green, shown.Blue, 0xFFFF};
    // Kept from call to call, so that drawing text allocates nothing here.
    static std::vector<XftGlyphFontSpec> placed;
    placed.clear();
    for (size_t index = line == 0 ? 0 : LineEnds[line - 1]; index < LineEnds[line]; ++index) {
        const Glyph& glyph = Glyphs[index];
        const long long at = static_cast<long long>(x) + glyph.X;
        if (at >= SHRT_MIN && at <= SHRT_MAX) {
            placed.push_back(
                {glyph.Font, glyph.Index, static_cast<short>(at), static_cast<short>(baseline)});
        }
    }
    if (placed.empty()) {
        return;
    }
    if (isCopy) {
        if (XftDraw* draw = CopyDraw(drawable)) {
            XftDrawGlyphFontSpec(draw, &colour, placed.data(), static_cast<int>(placed.size()));
        }
        return;
    }
    // A window may be destroyed by another client, and the server frees the pictures made of
    // it: what is drawn on a window is drawn through state made and freed here.
    XftDraw* draw = XftDrawCreate(display, drawable, DefaultVisual(display, ScreenNbr),
                                  DefaultColormap(display, ScreenNbr));
    if (draw == nullptr) {
        return;
    }
    XftDrawGlyphFontSpec(draw, &colour, placed.data(), static_cast<int>(placed.size()));
    XftDrawDestroy(draw);
}

std::unique_ptr<quillby::TextLines> LaySized(const std::string& text, int pixels, bool bold,
                                             const char* operation) {
    Face& face = FaceOf(pixels, bold);
    XftFont* first = face.Font(0);
    if (first == nullptr) {
        quillby::HintOnce(operation, "no sized fonts",
                          std::string(operation) +
                              " found no font to draw text at a size, and draws it in the "
                              "window font: install DejaVu (Debian: fonts-dejavu-core).");
        return nullptr;
    }
    return std::make_unique<SizedLines>(face, first, text, operation);
}

std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The size as a window takes it: sizes that are no size are left out (false), with a hint,
// and sizes past the largest come down to it.
bool UsableSize(const char* operation, float& size) {
    if (!std::isfinite(size) || size < 0) {
        quillby::HintOnce(operation, "bad text size",
                          std::string(operation) + " was given " + Number(size) +
                              ": give a size in centimetres, such as 1 (0 for the window font).");
        return false;
    }
    if (size > quillby::LargestTextSize) {
        quillby::HintOnce(operation, "text too large",
                          std::string(operation) + " was given " + Number(size) +
                              " cm: text may be at most 20 cm, which is used.");
        size = quillby::LargestTextSize;
    }
    return true;
}

// The sized text's part of the backend, filled during static initialisation: this file is
// linked into every program that sets a text size or measures sized text, and only into those.
const bool SizedTextWired =
    (Backend.LaySizedText = LaySized, Backend.ReleaseSizedFonts = ReleaseFaces, true);

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// For the sanitizer build: fontconfig loses a few bytes as it parses its own configuration,
// once a process, which LeakSanitizer would report as the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

void SimpleWindow::SetTextSize(float centimetres) {
    if (UsableSize("SetTextSize", centimetres)) {
        Data->TextSize = centimetres;
    }
}

namespace {

// The text's width and height at the size, in pixels; 0 and 0 before the display is open.
std::pair<int, int> Measured(const std::string& text, float size, bool bold,
                             const char* operation) {
    if (!UsableSize(operation, size)) {
        size = 0;
    }
    const std::unique_ptr<quillby::TextLines> lines =
        display != nullptr ? quillby::LayText(text, size, bold, operation) : nullptr;
    return lines != nullptr ? std::make_pair(lines->Width(), lines->Height())
                            : std::make_pair(0, 0);
}

} // namespace

float TextWidth(const std::string& text, float size, bool bold) {
    return d_to_l(Measured(text, size, bold, "TextWidth").first);
}

float TextHeight(const std::string& text, float size, bool bold) {
    return d_to_l(Measured(text, size, bold, "TextHeight").second);
}
