// Retained graphics: the window keeps a list of graphics and draws them again on every
// refresh; each click adds a circle to the list.
#include <quillby.h>

SimpleWindow win("Retained graphics", 12.0, 8.0, Position(2.0, 2.0));
GraphicManager graphics;

// A smiling face, 16 × 16 pixels: two bytes a row, the leftmost pixel in the lowest bit.
char smiley[32] = {
    char(0xe0), char(0x07), char(0x18), char(0x18), char(0x04), char(0x20), char(0x02), char(0x40),
    char(0x32), char(0x4c), char(0x31), char(0x8c), char(0x01), char(0x80), char(0x01), char(0x80),
    char(0x09), char(0x90), char(0x11), char(0x88), char(0xe2), char(0x47), char(0x02), char(0x40),
    char(0x04), char(0x20), char(0x18), char(0x18), char(0xe0), char(0x07), char(0x00), char(0x00)};

// With a refresh callback, the window is not repainted from its copy: this draws it.
int Redraw() {
    unsigned long drawable = WinManager.GetWindow(&win);
    for (GraphicNode* g = graphics.First(); g != nullptr; g = graphics.Next()) {
        g->Draw(drawable);
    }
    return 0;
}

int AddCircle(const Position& where) {
    Position corner(0.5, 0.5);
    graphics.AppendGraphic(new EllipseGraphic(Green, where - corner, where + corner, 0));
    Redraw();
    return 0;
}

int ApiMain() {
    win.Open();
    // A drawable of 0 means "do not draw yet": Redraw draws them all.
    graphics.AppendGraphic(new MessageGraphic("Click to add a circle", Yellow, Position(1.0, 0.5),
                                              Position(11.0, 1.5), 0));
    graphics.AppendGraphic(new EllipseGraphic(Red, Position(2.0, 3.0), Position(5.0, 6.0), 0));
    graphics.AppendGraphic(new EllipseGraphic(Blue, Position(6.0, 3.0), Position(10.0, 5.0), 0));
    graphics.AppendGraphic(
        new X11BitMapGraphic(smiley, Magenta, Position(7.5, 6.0), GraphicPosition(16, 16), 0));
    win.SetRefreshCallback(Redraw);
    win.SetMouseClickCallback(AddCircle);
    Redraw();
    return 0;
}
