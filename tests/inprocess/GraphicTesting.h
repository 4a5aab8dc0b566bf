// What the retained-graphic test programs share: a pixmap to draw into and read back, a
// fixture that holds one, the picture a button face must give, and a witness that tells
// whether Terminate() was called.
#ifndef QUILLBY_TESTS_GRAPHICTESTING_H
#define QUILLBY_TESTS_GRAPHICTESTING_H

#include <string>

#include "InProcess.h"
#include "Placement.h"
#include "Toolkit.h"

inline bool Same(const GraphicPosition& actual, int x, int y) {
    return actual.GetXCoordinate() == x && actual.GetYCoordinate() == y;
}

inline bool Inside(int x, int y, const Rectangle& area) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// How many pixels of the image differ from expected(x, y).
template <typename Expected> int Mismatches(const Image& image, Expected expected) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            wrong += image.At(x, y) != expected(x, y) ? 1 : 0;
        }
    }
    return wrong;
}

// A white pixmap of the screen's depth made on the toolkit's connection.
class Canvas {
public:
    Canvas(int width, int height) : Width(width), Height(height) {
        const unsigned long root = RootWindow(display, ScreenNbr);
        Id = XCreatePixmap(display, root, static_cast<unsigned int>(width),
                           static_cast<unsigned int>(height),
                           static_cast<unsigned int>(DefaultDepth(display, ScreenNbr)));
        Fill(ColorTable[White]);
    }
    ~Canvas() { XFreePixmap(display, Id); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(unsigned long pixel) const {
        GC context = GetGraphicsContext(Id, pixel, pixel);
        XFillRectangle(display, Id, context, 0, 0, static_cast<unsigned int>(Width),
                       static_cast<unsigned int>(Height));
        XFreeGC(display, context);
    }
    // What the server holds once the toolkit's requests are done.
    Image Read(const XClient& client) const {
        FlushToolkit();
        return client.Capture(Id, 0, 0, Width, Height);
    }

    unsigned long Id;
    int Width;
    int Height;
};

// A 100 × 70 canvas and a client to read it, from an empty toolkit queue.
class CanvasTest : public testing::Test {
protected:
    void SetUp() override { DiscardToolkitEvents(); }
    XClient Client;
    Canvas Pixmap{100, 70};
};

// The pixel a button face drawn with these bevel pixels gives at (x, y) of a white drawable:
// the 75 × 35 face, the top and left bevels, then the right and bottom ones drawn over them.
inline unsigned long FacePixel(int x, int y, unsigned long topLeft, unsigned long bottomRight) {
    const int width = ButtonWidth;
    const int height = ButtonHeight;
    const int right = width - x;   // the right line this pixel would be on
    const int bottom = height - y; // the bottom line this pixel would be on
    if ((right >= 0 && right < 4 && y >= right && y <= height - right) ||
        (bottom >= 0 && bottom < 4 && x >= bottom && x <= width)) {
        return bottomRight;
    }
    if ((y >= 0 && y < 4 && x >= 0 && x <= width - y) ||
        (x >= 0 && x < 4 && y >= 0 && y <= height - x)) {
        return topLeft;
    }
    if (x >= 0 && x < width && y >= 0 && y < height) {
        return ButtonColorTable[0];
    }
    return ColorTable[White];
}

// The character cells of a text drawn at this baseline origin in the font.
inline Rectangle CellsOf(const std::string& fontName, const std::string& text,
                         const GraphicPosition& origin) {
    XFontStruct* font = XLoadQueryFont(display, fontName.c_str());
    if (font == nullptr) {
        return {0, 0, 0, 0};
    }
    const Rectangle cells = {origin.GetXCoordinate(), origin.GetYCoordinate() - font->ascent,
                             XTextWidth(font, text.data(), static_cast<int>(text.size())),
                             font->ascent + font->descent};
    XFreeFont(display, font);
    return cells;
}

// The same text drawn straight with Xlib, to compare a graphic's glyphs with.
inline Image ReferenceText(const XClient& client, const std::string& fontName,
                           const std::string& text, const GraphicPosition& origin,
                           unsigned long foreground, unsigned long background) {
    return client.TextPicture(200, 100, ColorTable[White], fontName.c_str(), text,
                              origin.GetXCoordinate(), origin.GetYCoordinate(), foreground,
                              background);
}

// True when the action called Terminate(): a window open before it is closed by the next
// pump, and the program's ApiEnd has been called.
template <typename Action> bool Terminates(Action action) {
    SimpleWindow witness("Witness", 2.0f, 2.0f, Position(1.0f, 1.0f));
    if (witness.Open() != WindowOpen) {
        return false;
    }
    const int endsBefore = ApiEndCalls;
    action();
    SyncAndPump();
    const bool closed = witness.GetStatus() == WindowClosed && ApiEndCalls == endsBefore + 1;
    if (witness.GetStatus() == WindowOpen) {
        witness.Close();
    }
    return closed;
}

#endif
