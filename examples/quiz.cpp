// Quiz: one question, three answers; a click on an answer gets an alert saying if it is right.
#include <quillby.h>

SimpleWindow win("Quiz", 12.0, 7.0, Position(2.0, 2.0));

const char* answers[3] = {"Paris", "Rome", "Madrid"};
const int rightAnswer = 1;

// Answer i is a box from (1, 2 + 1.5 i) to (11, 3 + 1.5 i).
int Click(const Position& where) {
    for (int i = 0; i < 3; i++) {
        float top = 2.0 + i * 1.5;
        if (where.GetYDistance() >= top && where.GetYDistance() <= top + 1.0) {
            if (i == rightAnswer) {
                win.Message("Right! Rome is the capital of Italy.");
            } else {
                win.Message("Not quite. Try again!");
            }
        }
    }
    return 0;
}

int ApiMain() {
    win.Open();
    win.RenderText(Position(6.0, 1.0), "What is the capital of Italy?", Black, White);
    for (int i = 0; i < 3; i++) {
        float top = 2.0 + i * 1.5;
        win.RenderRectangle(Position(1.0, top), Position(11.0, top + 1.0), Cyan, true);
        win.RenderText(Position(1.0, top), Position(11.0, top + 1.0), answers[i], Black, Cyan);
    }
    win.SetMouseClickCallback(Click);
    return 0;
}
