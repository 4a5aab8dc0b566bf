// Catch the square: a square jumps to a new place every 0.8 seconds; click it to score.
// After 20 jumps an alert shows the score and the game ends.
#include <quillby.h>

#include <cstdlib>
#include <ctime>
#include <string>

SimpleWindow win("Catch the square", 12.0, 9.0, Position(2.0, 2.0));

const float size = 1.2;
float squareX = 5.0, squareY = 4.0;
int score = 0;
bool caught = false; // a caught square stays away until it jumps again
int jumps = 0;

void ShowScore() {
    std::string text =
        "Score: " + std::to_string(score) + "   Jumps left: " + std::to_string(20 - jumps);
    win.RenderText(Position(0.0, 0.0), Position(12.0, 1.0), text, Black, Yellow);
}

int Jump() {
    win.Erase(Position(squareX, squareY), size, size);
    jumps = jumps + 1;
    if (jumps == 20) {
        win.StopTimer();
        ShowScore();
        win.Message("Game over! Your score: " + std::to_string(score));
        Terminate();
        return 0;
    }
    // Anywhere below the score line, wholly inside the window.
    squareX = (std::rand() % 100) / 100.0 * (win.GetWidth() - size);
    squareY = 1.2 + (std::rand() % 100) / 100.0 * (win.GetHeight() - 1.2 - size);
    win.RenderRectangle(Position(squareX, squareY), Position(squareX + size, squareY + size),
                        Magenta, true);
    caught = false;
    ShowScore();
    return 0;
}

int Click(const Position& where) {
    float x = where.GetXDistance();
    float y = where.GetYDistance();
    if (!caught && x >= squareX && x <= squareX + size && y >= squareY && y <= squareY + size) {
        score = score + 1;
        caught = true;
        win.Erase(Position(squareX, squareY), size, size);
        ShowScore();
    }
    return 0;
}

int ApiMain() {
    std::srand(std::time(nullptr));
    win.Open();
    win.RenderRectangle(Position(squareX, squareY), Position(squareX + size, squareY + size),
                        Magenta, true);
    ShowScore();
    win.SetMouseClickCallback(Click);
    win.SetTimerCallback(Jump);
    win.StartTimer(800);
    return 0;
}
