// Paint: pick a colour from the palette on the left, then click on the canvas to paint.
#include <quillby.h>

SimpleWindow win("Paint", 14.0, 9.0, Position(2.0, 2.0));

const color palette[8] = {Black, White, Red, Green, Blue, Yellow, Cyan, Magenta};
color brush = Black;

// The palette: a column of eight swatches, each 1 cm square.
void DrawPalette() {
    for (int i = 0; i < 8; i++) {
        win.RenderRectangle(Position(0.0, i * 1.0), Position(1.0, i * 1.0 + 1.0), palette[i], true);
    }
    win.RenderRectangle(Position(0.2, 8.2), Position(0.8, 8.8), brush, true);
}

int Click(const Position& where) {
    if (where.GetXDistance() < 1.0) {
        int i = int(where.GetYDistance());
        if (i >= 0 && i < 8) {
            brush = palette[i];
            DrawPalette();
        }
    } else if (where.GetXDistance() > 1.5) {
        Position corner(0.25, 0.25);
        win.RenderRectangle(where - corner, where + corner, brush, false);
    }
    return 0;
}

int ApiMain() {
    win.Open();
    DrawPalette();
    win.RenderLine(Position(1.2, 0.0), Position(1.2, 9.0), Black, 0.05);
    win.RenderText(Position(7.5, 0.6), "Pick a colour, then click here", Black, White);
    win.SetMouseClickCallback(Click);
    return 0;
}
