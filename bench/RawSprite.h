// What the raw XRender picture benchmarks share: a mapped, exposed window with a window-sized
// pixmap beside it, as the toolkit keeps its backing copy, and the sprite uploaded once into a
// 32-bit picture.
#ifndef QUILLBY_BENCH_RAW_SPRITE_H
#define QUILLBY_BENCH_RAW_SPRITE_H

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <vector>

#include "Bench.h"
#include "RawXlib.h"
#include "Sprite.h"

struct SpriteScene {
    Window View;
    Pixmap Copy;
    Picture Source;
};

// Needs the display open. Waits for the window's first exposure before returning.
inline SpriteScene ShowSpriteScene() {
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
    return SpriteScene{window, copy, sprite};
}

// The picture of a drawable in the screen's own format, made once per destination.
inline Picture ScreenPicture(Drawable drawable) {
    XRenderPictureAttributes attributes = {};
    XRenderPictFormat* format =
        XRenderFindVisualFormat(display, DefaultVisual(display, DefaultScreen(display)));
    return XRenderCreatePicture(display, drawable, format, 0, &attributes);
}

#endif
