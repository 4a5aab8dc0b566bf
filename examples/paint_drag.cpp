// Paint: hold a mouse button down and drag to draw in blue. Letting the button go lifts the
// pen; the key c clears the canvas.
#include <quillby.h>

SimpleWindow Canvas("Paint", 14.0, 10.0, Position(2.0, 2.0));

bool PenDown = false;
Position LastPlace(0.0, 0.0);

int Draw(const Position& place) {
    if (PenDown) {
        Canvas.RenderLine(LastPlace, place, Blue, 0.2);
    } else {
        // A stroke starts with a dot, so even the shortest drag leaves a mark.
        const Position half(0.1, 0.1);
        Canvas.RenderEllipse(place - half, place + half, Blue, false);
    }
    LastPlace = place;
    PenDown = true;
    return 0;
}

int LiftPen(const Position&) {
    PenDown = false;
    return 0;
}

int Clear(const std::string& key) {
    if (key == "c") {
        Canvas.Erase(Position(0.0, 0.0), Canvas.GetWidth(), Canvas.GetHeight());
    }
    return 0;
}

int ApiMain() {
    Canvas.Open();
    Canvas.SetMouseDragCallback(Draw);
    Canvas.SetMouseClickCallback(LiftPen);
    Canvas.SetKeyCallback(Clear);
    return 0;
}
