// How the toolkit indexes its colour tables. Not installed.
#ifndef QUILLBY_COLOURS_H
#define QUILLBY_COLOURS_H

namespace quillby {

// True for the eight drawing colours, the only values ColorTable may be indexed with.
inline bool KnownColor(int colour) {
    return colour >= 0 && colour < 8;
}

// The indices of ButtonColorTable.
enum ButtonGrey { ButtonFace = 0, ButtonLightEdge = 1, ButtonDarkEdge = 2 };

} // namespace quillby

#endif
