// Dots: every click leaves a dot where the mouse was.
#include <quillby.h>

SimpleWindow win("Dots", 12.0, 8.0, Position(2.0, 2.0));

int DrawDot(const Position& where) {
    Position corner(0.3, 0.3);
    win.RenderEllipse(where - corner, where + corner, Blue, false);
    return 0;
}

int ApiMain() {
    win.Open();
    win.RenderText(Position(6.0, 0.6), "Click anywhere to draw a dot", Black, White);
    win.SetMouseClickCallback(DrawDot);
    return 0;
}
