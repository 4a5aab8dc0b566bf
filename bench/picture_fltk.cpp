// Picture benchmark, FLTK side: the sprite as an Fl_RGB_Image with alpha, drawn with its
// draw() straight on a shown window, which is all FLTK draws (it keeps no copy). Prints the
// "primitive calls/s" line.
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <vector>

#include "Fltk.h"
#include "Sprite.h"

int main() {
    OpenDisplay();
    std::vector<unsigned char> rgba;
    for (int y = 0; y < SpriteSize; ++y) {
        for (int x = 0; x < SpriteSize; ++x) {
            const SpritePixel p = Sprite(x, y);
            rgba.insert(rgba.end(), {p.Red, p.Green, p.Blue, p.Alpha});
        }
    }
    Fl_RGB_Image sprite(rgba.data(), SpriteSize, SpriteSize, 4);
    Fl_Window window(Pixels(CanvasCorner.X), Pixels(CanvasCorner.Y), Pixels(CanvasWidth),
                     Pixels(CanvasHeight), "Picture benchmark");
    ShowCanvas(window);
    const int x = Pixels(SpriteLeft);
    const int y = Pixels(SpriteTop);
    // The first drawing prepares FLTK's own server-side copy, as the others are prepared.
    sprite.draw(x, y);
    Measure(
        SpriteRow, [&] { sprite.draw(x, y); }, [] { XSync(fl_display, False); });
    return 0;
}
