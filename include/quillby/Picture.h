// Pictures from PNG and JPEG files, drawn into windows with SimpleWindow::DrawPicture.
#ifndef QUILLBY_PICTURE_H
#define QUILLBY_PICTURE_H

#include <memory>
#include <string>

class Picture {
public:
    // An empty picture: not loaded, and drawing it draws nothing.
    Picture();
    // Loads a PNG (any kind, with or without transparency) or a JPEG file; a name without a
    // folder is looked for in the current folder. A file that is missing, not a picture,
    // damaged or too large gives a picture that is not loaded, and one hint that says why.
    // Needs no display: a picture may be loaded before any window exists.
    explicit Picture(const std::string& fileName);

    bool IsLoaded() const { return Data != nullptr; }
    // The natural size in centimetres, one picture pixel a screen pixel; 0 when not loaded
    // (or before the display is open).
    float GetWidth() const;
    float GetHeight() const;

    // The toolkit's decoded pixels, shared by every copy of the picture.
    struct Pixels;

private:
    friend class SimpleWindow;
    std::shared_ptr<const Pixels> Data;
};

#endif
