// The services one unit gives others that must not link it: the window manager's way to end and
// its show of drawing, the picture unit's drawing through XRender, the colours past the eight,
// and the sized text's layout through Xft. One table, filled at start-up. Not installed.
#ifndef QUILLBY_BACKEND_H
#define QUILLBY_BACKEND_H

#include <cstdint>
#include <memory>
#include <string>

#include "Picture.h"
#include "WindowManager.h"

namespace quillby {

struct PictureTurn;
class TextLines;

struct BackendTable {
    // The window manager's, set when it opens the display; until then giving up only records
    // and nothing is shown.
    // Ends the program: asks every registered window to close.
    void (*Terminate)() = nullptr;
    // Shows what windows drew into their backing copies and do not show yet.
    void (*ShowDrawing)() = nullptr;

    // The picture unit's, set during its static initialisation. Only a program that makes
    // pictures links that unit: the others link none of its code nor its libraries, and find
    // these null.
    // Draws the picture scaled to the box on the drawable, blended over what it shows there;
    // below is the drawable that holds the same pixels (the window's backing copy).
    void (*CompositePicture)(const Picture::Pixels& picture, unsigned long drawable,
                             unsigned long below, int x, int y, unsigned int width,
                             unsigned int height) = nullptr;
    // The same through a turn's map, for pictures turned and flipped.
    void (*CompositeTurnedPicture)(const Picture::Pixels& picture, unsigned long drawable,
                                   unsigned long below, const PictureTurn& turn) = nullptr;
    // XRender keeps a picture of each window and backing copy that pictures are drawn on. A
    // window forgets those of its X window and its copy before it destroys or replaces them;
    // exists is false when another client destroyed the drawable, and the server the picture
    // with it.
    void (*ForgetPictureTarget)(unsigned long drawable, bool exists) = nullptr;
    // Whether the error says that such a picture, kept or lately forgotten, does not exist, as
    // happens when another client destroyed its window: the error policy absorbs it.
    bool (*IsErrorOnVanishedPictureTarget)(int errorCode, unsigned long resource) = nullptr;

    // The colour unit's (ColourPixels.cpp), set during the static initialisation of the unit of
    // Rgb and NamedColor: only a program that makes such a colour links it. For the values past
    // the eight: whether one draws, the name of one the colour database lacks, its red, green
    // and blue, and the pixel it draws with.
    bool (*DrawsColour)(int colour) = nullptr;
    const std::string* (*UnknownColourName)(int colour) = nullptr;
    bool (*RgbOf)(int colour, uint32_t& red, uint32_t& green, uint32_t& blue) = nullptr;
    unsigned long (*ColourPixel)(int colour) = nullptr;

    // The sized text unit's, set during its static initialisation: only a program that sets a
    // text size or measures sized text links it, and with it Xft and fontconfig.
    // The text laid out in lines at the pixel size, bold or not; null when no font can draw it.
    std::unique_ptr<TextLines> (*LaySizedText)(const std::string& text, int pixels, bool bold,
                                               const char* operation) = nullptr;
    // Frees the sized text's fonts, before the display closes.
    void (*ReleaseSizedFonts)() = nullptr;

    // The text styles' unit's (TextStyles.cpp), set during its static initialisation: it is
    // linked into a program that sets a text size or bold, or draws text without its block or
    // at its corner, and only then can a window's text be drawn otherwise than in WindowFont's
    // one line. Draws the window's text in its style, centred on the place or from its corner,
    // on a block of the background colour unless that is null.
    void (*DrawStyledText)(SimpleWindow::State& window, const Position& place,
                           const std::string& text, const color& foreground,
                           const color* background, bool atCorner, const char* operation) = nullptr;
};

// Constant-initialised, so that it is empty before any unit's static initialisation runs.
inline BackendTable Backend;

} // namespace quillby

#endif
