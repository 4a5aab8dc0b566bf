// Shapes: one of each shape, in each of the eight colours.
#include <quillby.h>

#include <vector>

SimpleWindow win("Shapes", 16.0, 9.0, Position(2.0, 2.0));

int ApiMain() {
    win.Open();
    const color colours[8] = {Black, White, Red, Green, Blue, Yellow, Cyan, Magenta};
    const char* names[8] = {"Black", "White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta"};

    for (int i = 0; i < 8; i++) {
        float left = 0.5 + i * 1.9;
        // A filled rectangle with a black border, an ellipse, a triangle and a line.
        win.RenderRectangle(Position(left, 0.5), Position(left + 1.5, 2.0), colours[i], true);
        win.RenderEllipse(Position(left, 2.5), Position(left + 1.5, 4.0), colours[i], true);
        std::vector<Position> triangle = {Position(left + 0.75, 4.5), Position(left + 1.5, 6.0),
                                          Position(left, 6.0)};
        win.RenderPolygon(triangle, 3, colours[i], true);
        win.RenderLine(Position(left, 6.5), Position(left + 1.5, 7.0), colours[i], 0.1);
        win.RenderText(Position(left + 0.75, 7.8), names[i], Black, White);
    }
    return 0;
}
