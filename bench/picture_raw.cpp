// Picture benchmark, raw XRender side: the sprite uploaded once into a 32-bit picture and
// composited over the window and over a window-sized pixmap, as the toolkit keeps its backing
// copy, with both destination pictures made once. Prints the "primitive calls/s" line.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <vector>

#include "Bench.h"
#include "RawXlib.h"
#include "Sprite.h"

// Prepares the window, the pixmap, the sprite and their three XRender pictures before Measure
// starts, so that only compositing is timed. The sprite's pixels travel once, through an XImage
// into a server-side pixmap; each timed call then sends only requests. OpenDisplay comes first
// because it sets both the connection and the scale that Pixels uses.
int main() {
    if (!OpenDisplay()) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const unsigned int width = static_cast<unsigned int>(Pixels(CanvasWidth));
    const unsigned int height = static_cast<unsigned int>(Pixels(CanvasHeight));
    const Window window =
        XCreateSimpleWindow(display, root, Pixels(CanvasCorner.X), Pixels(CanvasCorner.Y), width,
                            height, 0, BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    // Waits for the first Expose, since drawing on a window not yet mapped is lost.
    XWindowEvent(display, window, ExposureMask, &event);
    const unsigned int depth = static_cast<unsigned int>(DefaultDepth(display, screen));
    const Pixmap copy = XCreatePixmap(display, root, width, height, depth);

    std::vector<uint32_t> pixels;
    for (int y = 0; y < SpriteSize; ++y) {
        for (int x = 0; x < SpriteSize; ++x) {
            pixels.push_back(PremultipliedSprite(x, y));
        }
    }
    // Depth 32 keeps the alpha whatever the screen's depth; the context is made on this pixmap
    // because a GC only serves drawables of its own depth.
    const Pixmap spritePixmap = XCreatePixmap(display, root, SpriteSize, SpriteSize, 32);
    GC context = XCreateGC(display, spritePixmap, 0, nullptr);
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), 32, ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), SpriteSize, SpriteSize, 32, 0);
    // Declares the low byte first, as a little-endian machine stores uint32_t: 0xAARRGGBB lies in
    // memory as BB GG RR AA.
    image->byte_order = LSBFirst;
    XPutImage(display, spritePixmap, context, image, 0, 0, 0, 0, SpriteSize, SpriteSize);
    // XDestroyImage would free the data, which the vector owns, so it is detached first.
    image->data = nullptr;
    XDestroyImage(image);
    XRenderPictureAttributes attributes = {};
    const Picture sprite = XRenderCreatePicture(
        display, spritePixmap, XRenderFindStandardFormat(display, PictStandardARGB32), 0,
        &attributes);
    XRenderPictFormat* format = XRenderFindVisualFormat(display, DefaultVisual(display, screen));
    const Picture onWindow = XRenderCreatePicture(display, window, format, 0, &attributes);
    const Picture onCopy = XRenderCreatePicture(display, copy, format, 0, &attributes);
    // With a scale of 35 pixels a centimetre the sprite lands at (70, 70) on a 350 x 280 canvas.
    const int x = Pixels(SpriteLeft);
    const int y = Pixels(SpriteTop);
    Measure(
        SpriteRow,
        [&] {
            // Both composites count as one call, and PictOpOver needs the premultiplied colours
            // made above.
            XRenderComposite(display, PictOpOver, sprite, None, onWindow, 0, 0, 0, 0, x, y,
                             SpriteSize, SpriteSize);
            XRenderComposite(display, PictOpOver, sprite, None, onCopy, 0, 0, 0, 0, x, y,
                             SpriteSize, SpriteSize);
        },
        [] { XSync(display, False); });
    XCloseDisplay(display);
    return 0;
}
