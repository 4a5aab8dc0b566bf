// The greeting: one window with one line of text in it.
#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));

int ApiMain() {
    HelloWindow.Open();
    const Position upperLeft(3.0, 2.0);
    const Position lowerRight(7.0, 3.0);
    HelloWindow.RenderText(upperLeft, lowerRight, "namaste QT207 students", Black, DefaultColor);
    return 0;
}
