// Bounce: a ball that bounces off the walls, moved by a loop that runs while the window is open.
#include <quillby.h>

#include <chrono>
#include <thread>

SimpleWindow win("Bounce", 12.0, 8.0, Position(2.0, 2.0));

int ApiMain() {
    win.Open();
    float x = 1.0, y = 1.0;    // the ball's upper-left corner
    float dx = 0.15, dy = 0.1; // how far it moves each step
    const float size = 1.0;
    // GetStatus becomes WindowClosed when the user closes the window, and the loop ends.
    while (win.GetStatus() == WindowOpen) {
        win.Erase(Position(x, y), size, size);
        x = x + dx;
        y = y + dy;
        if (x < 0 || x + size > win.GetWidth()) {
            dx = -dx;
        }
        if (y < 0 || y + size > win.GetHeight()) {
            dy = -dy;
        }
        win.RenderEllipse(Position(x, y), Position(x + size, y + size), Red, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
