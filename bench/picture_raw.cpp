// Picture benchmark, raw XRender side: the sprite uploaded once into a 32-bit picture and
// composited over the window and over a window-sized pixmap, as the toolkit keeps its backing
// copy, with both destination pictures made once. Prints the "primitive calls/s" line.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include "Bench.h"
#include "RawSprite.h"
#include "RawXlib.h"
#include "Sprite.h"

int main() {
    if (!OpenDisplay()) {
        return 1;
    }
    const SpriteScene scene = ShowSpriteScene();
    const Picture sprite = scene.Source;
    const Picture onWindow = ScreenPicture(scene.View);
    const Picture onCopy = ScreenPicture(scene.Copy);
    const int x = Pixels(SpriteLeft);
    const int y = Pixels(SpriteTop);
    Measure(
        SpriteRow,
        [&] {
            XRenderComposite(display, PictOpOver, sprite, None, onWindow, 0, 0, 0, 0, x, y,
                             SpriteSize, SpriteSize);
            XRenderComposite(display, PictOpOver, sprite, None, onCopy, 0, 0, 0, 0, x, y,
                             SpriteSize, SpriteSize);
        },
        [] { XSync(display, False); });
    XCloseDisplay(display);
    return 0;
}
