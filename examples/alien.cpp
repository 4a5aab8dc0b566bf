// Click the alien: a green alien hops to a new place every second; click it to hear its "eep"
// and score. A miss sounds a low note, and every fifth point plays a tune of three notes.
// Run it in examples/alien, where it finds eep.wav.
#include <quillby.h>

#include <cstdlib>
#include <ctime>
#include <string>

SimpleWindow win("Click the alien", 12.0, 9.0, Position(2.0, 2.0));

const float size = 1.6;
float alienX = 5.0, alienY = 4.0;
int score = 0;
int ticks = 0;
int note = 3; // the next note of the tune to play; 3: no tune playing
const float tune[3] = {523.25, 659.25, 783.99}; // C, E and G

void DrawAlien() {
    win.RenderEllipse(Position(alienX, alienY), Position(alienX + size, alienY + size), Green,
                      true);
    win.RenderEllipse(Position(alienX + 0.35, alienY + 0.45), Position(alienX + 0.65, alienY + 0.8),
                      Black, false);
    win.RenderEllipse(Position(alienX + 0.95, alienY + 0.45), Position(alienX + 1.25, alienY + 0.8),
                      Black, false);
}

void ShowScore() {
    win.RenderText(Position(0.0, 0.0), Position(12.0, 1.0), "Score: " + std::to_string(score),
                   Black, Yellow);
}

// Every 100 ms: the next note of a tune, and every second a hop.
int Tick() {
    if (note < 3) {
        PlayTone(tune[note], 90);
        note = note + 1;
    }
    ticks = ticks + 1;
    if (ticks % 10 == 0) {
        win.Erase(Position(alienX, alienY), size, size);
        alienX = (std::rand() % 100) / 100.0 * (win.GetWidth() - size);
        alienY = 1.2 + (std::rand() % 100) / 100.0 * (win.GetHeight() - 1.2 - size);
        DrawAlien();
    }
    return 0;
}

int Click(const Position& where) {
    float x = where.GetXDistance() - (alienX + size / 2);
    float y = where.GetYDistance() - (alienY + size / 2);
    if (x * x + y * y <= size * size / 4) {
        PlaySound("eep.wav");
        score = score + 1;
        ShowScore();
        if (score % 5 == 0) {
            note = 0;
        }
    } else {
        PlayTone(196, 120, 0.5); // a low G, quieter
    }
    return 0;
}

int ApiMain() {
    std::srand(std::time(nullptr));
    win.Open();
    DrawAlien();
    ShowScore();
    win.SetMouseClickCallback(Click);
    win.SetTimerCallback(Tick);
    win.StartTimer(100);
    return 0;
}
