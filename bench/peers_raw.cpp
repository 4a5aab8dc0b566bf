// Drawing as the peers draw, raw XRender side: the sprite uploaded once, turned by 30 degrees
// about its centre with the same transform and bilinear filter, and composited over the window
// and over a window-sized pixmap, as the toolkit keeps its backing copy, with both destination
// pictures made once. Prints the "primitive calls/s" line.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cmath>
#include <vector>

#include "Bench.h"
#include "Peers.h"
#include "RawXlib.h"
#include "Sprite.h"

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
    XWindowEvent(display, window, ExposureMask, &event);
    const unsigned int depth = static_cast<unsigned int>(DefaultDepth(display, screen));
    const Pixmap copy = XCreatePixmap(display, root, width, height, depth);

    std::vector<uint32_t> pixels;
    for (int y = 0; y < SpriteSize; ++y) {
        for (int x = 0; x < SpriteSize; ++x) {
            pixels.push_back(PremultipliedSprite(x, y));
        }
    }
    const Pixmap spritePixmap = XCreatePixmap(display, root, SpriteSize, SpriteSize, 32);
    GC context = XCreateGC(display, spritePixmap, 0, nullptr);
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), 32, ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), SpriteSize, SpriteSize, 32, 0);
    image->byte_order = LSBFirst;
    XPutImage(display, spritePixmap, context, image, 0, 0, 0, 0, SpriteSize, SpriteSize);
    image->data = nullptr;
    XDestroyImage(image);
    XRenderPictureAttributes attributes = {};
    const Picture sprite = XRenderCreatePicture(
        display, spritePixmap, XRenderFindStandardFormat(display, PictStandardARGB32), 0,
        &attributes);
    // The box the turned sprite covers, and the map from it back into the sprite.
    const double radians = TurnDegrees * M_PI / 180;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    const int box = static_cast<int>(std::ceil(SpriteSize * (cosine + sine) - 1e-6));
    const double half = box / 2.0;
    const double middle = SpriteSize / 2.0;
    XTransform turn = {{{XDoubleToFixed(cosine), XDoubleToFixed(sine),
                         XDoubleToFixed(middle - (cosine * half + sine * half))},
                        {XDoubleToFixed(-sine), XDoubleToFixed(cosine),
                         XDoubleToFixed(middle - (-sine * half + cosine * half))},
                        {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(display, sprite, &turn);
    XRenderSetPictureFilter(display, sprite, FilterBilinear, nullptr, 0);
    XRenderPictFormat* format = XRenderFindVisualFormat(display, DefaultVisual(display, screen));
    const Picture onWindow = XRenderCreatePicture(display, window, format, 0, &attributes);
    const Picture onCopy = XRenderCreatePicture(display, copy, format, 0, &attributes);
    const int x = Pixels(TurnCentreX) - box / 2;
    const int y = Pixels(TurnCentreY) - box / 2;
    const unsigned int side = static_cast<unsigned int>(box);
    Measure(
        TurnedRow,
        [&] {
            XRenderComposite(display, PictOpOver, sprite, None, onWindow, 0, 0, 0, 0, x, y, side,
                             side);
            XRenderComposite(display, PictOpOver, sprite, None, onCopy, 0, 0, 0, 0, x, y, side,
                             side);
        },
        [] { XSync(display, False); });
    XCloseDisplay(display);
    return 0;
}
