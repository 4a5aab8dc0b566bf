// Arrow game: steer the red square with the arrow keys onto the green dot. Each dot caught
// scores a point and a new dot appears; Escape ends the game.
#include <quillby.h>

#include <cmath>
#include <string>

SimpleWindow Field("Arrow Game", 12.0, 9.0, Position(2.0, 2.0));

const float Width = 12.0;
const float Height = 9.0;
const float Size = 1.0;
const float Step = 0.5;

// Where the dots appear, one after the other.
const Position Dots[] = {Position(8.0, 4.0), Position(2.0, 7.0), Position(10.0, 1.5),
                         Position(5.0, 2.0), Position(1.0, 1.0), Position(9.5, 7.5)};
const int DotCount = 6;

Position Player(1.0, 4.0);
int Score = 0;

void Show() {
    const Position corner(Size, Size);
    const Position dot = Dots[Score % DotCount];
    Field.Erase(Position(0.0, 0.0), Width, Height);
    Field.RenderEllipse(dot, dot + corner, Green, false);
    Field.RenderRectangle(Player, Player + corner, Red, false);
    Field.RenderText(Position(Width / 2, 0.5), "Score: " + std::to_string(Score), Black, White);
}

float Inside(float value, float limit) {
    return std::fmax(0.0f, std::fmin(value, limit - Size));
}

int Steer(const std::string& key) {
    float x = Player.GetXDistance();
    float y = Player.GetYDistance();
    if (key == "Left") {
        x -= Step;
    } else if (key == "Right") {
        x += Step;
    } else if (key == "Up") {
        y -= Step;
    } else if (key == "Down") {
        y += Step;
    } else if (key == "Escape") {
        Field.Close();
        return 0;
    } else {
        return 0;
    }
    Player = Position(Inside(x, Width), Inside(y, Height));
    const Position dot = Dots[Score % DotCount];
    if (std::fabs(Player.GetXDistance() - dot.GetXDistance()) < Size &&
        std::fabs(Player.GetYDistance() - dot.GetYDistance()) < Size) {
        ++Score;
    }
    Show();
    return 0;
}

int ApiMain() {
    Field.Open();
    Field.SetKeyCallback(Steer);
    Show();
    return 0;
}
