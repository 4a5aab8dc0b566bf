// The services one unit gives others that must not link it: the window manager's way to end and
// its show of drawing, and the picture unit's drawing through XRender. One table, filled at
// start-up. Not installed.
#ifndef QUILLBY_BACKEND_H
#define QUILLBY_BACKEND_H

#include "Picture.h"

namespace quillby {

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
    // XRender keeps a picture of each window and backing copy that pictures are drawn on. A
    // window forgets those of its X window and its copy before it destroys or replaces them;
    // exists is false when another client destroyed the drawable, and the server the picture
    // with it.
    void (*ForgetPictureTarget)(unsigned long drawable, bool exists) = nullptr;
    // Whether the error says that such a picture, kept or lately forgotten, does not exist, as
    // happens when another client destroyed its window: the error policy absorbs it.
    bool (*IsErrorOnVanishedPictureTarget)(int errorCode, unsigned long resource) = nullptr;
};

// Constant-initialised, so that it is empty before any unit's static initialisation runs.
inline BackendTable Backend;

} // namespace quillby

#endif
