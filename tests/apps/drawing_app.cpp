// A toolkit application for the repaint tests: draws inside its window and beyond its right
// edge, then leaves the rest to the main loop.
#include <iostream>

#include <quillby.h>

SimpleWindow Drawing("Drawing", 10.0f, 4.0f, Position(1.0f, 1.0f));

int ApiMain() {
    Drawing.Open();
    Drawing.RenderRectangle(Position(1.0f, 1.0f), Position(3.0f, 3.0f), Red, true);
    Drawing.RenderEllipse(Position(12.0f, 1.0f), Position(14.0f, 3.0f), Blue, true);
    std::cout << "ready" << std::endl;
    return 0;
}
