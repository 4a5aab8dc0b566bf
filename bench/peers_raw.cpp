// Drawing as the peers draw, raw XRender side: the sprite uploaded once, turned by 30 degrees
// about its centre with the same transform and bilinear filter, and composited over the window
// and over a window-sized pixmap, as the toolkit keeps its backing copy, with both destination
// pictures made once. Prints the "primitive calls/s" line.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cmath>

#include "Bench.h"
#include "Peers.h"
#include "RawSprite.h"
#include "RawXlib.h"
#include "Sprite.h"

int main() {
    if (!OpenDisplay()) {
        return 1;
    }
    const SpriteScene scene = ShowSpriteScene();
    const Picture sprite = scene.Source;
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
    const Picture onWindow = ScreenPicture(scene.View);
    const Picture onCopy = ScreenPicture(scene.Copy);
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
