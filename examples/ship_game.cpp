// Ship game: the blue ship flies while an arrow key is held and points at the mouse; letting
// go of the space bar, or pressing the left button, fires at the yellow rocks. The wheel sets
// the speed (the green bar), the right button brings the ship to the mouse; Escape ends.
#include <quillby.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

const float Width = 14.0;
const float Height = 10.0;

SimpleWindow Space("Ship Game", Width, Height, Position(2.0, 2.0));

struct Shot {
    Position Place;
    Position Step;
};

Position Ship(7.0, 6.0);
Position Aim(7.0, 1.0); // where the mouse is
int Speed = 2;          // 1 to 8: tenths of a centimetre each tick
int Score = 0;
std::vector<Shot> Shots;
std::vector<Position> Rocks;

void PlaceRocks() {
    Rocks = {Position(7.0, 1.5), Position(2.0, 2.0), Position(12.0, 2.5), Position(1.5, 8.0),
             Position(12.5, 8.5)};
}

// The direction from the ship to the mouse, one centimetre long.
Position Heading() {
    const Position toward = Aim - Ship;
    const float length = std::hypot(toward.GetXDistance(), toward.GetYDistance());
    if (length < 0.01f) {
        return Position(0.0, -1.0);
    }
    return Position(toward.GetXDistance() / length, toward.GetYDistance() / length);
}

Position Scaled(const Position& p, float by) {
    return Position(p.GetXDistance() * by, p.GetYDistance() * by);
}

void Draw() {
    Space.Erase(Position(0.0, 0.0), Width, Height);
    for (const Position& rock : Rocks) {
        Space.RenderEllipse(rock - Position(0.4, 0.4), rock + Position(0.4, 0.4), Yellow, false);
    }
    for (const Shot& shot : Shots) {
        Space.RenderEllipse(shot.Place - Position(0.1, 0.1), shot.Place + Position(0.1, 0.1), Red,
                            false);
    }
    const Position ahead = Heading();
    const Position side(-ahead.GetYDistance(), ahead.GetXDistance());
    const std::vector<Position> hull = {Ship + Scaled(ahead, 0.7),
                                        Ship - Scaled(ahead, 0.4) + Scaled(side, 0.4),
                                        Ship - Scaled(ahead, 0.4) - Scaled(side, 0.4)};
    Space.RenderPolygon(hull, 3, Blue, false);
    Space.RenderRectangle(Position(0.5, 0.3), Position(0.5 + 0.5 * Speed, 0.6), Green, false);
    Space.RenderText(Position(Width - 2.0, 0.5), "Score: " + std::to_string(Score), Black, White);
}

float Inside(float value, float limit) {
    return std::fmax(0.5f, std::fmin(value, limit - 0.5f));
}

void Fire() {
    Shots.push_back({Ship + Scaled(Heading(), 0.7), Scaled(Heading(), 0.3)});
}

bool Hit(const Shot& shot) {
    for (size_t i = 0; i < Rocks.size(); ++i) {
        const Position apart = Rocks[i] - shot.Place;
        if (std::hypot(apart.GetXDistance(), apart.GetYDistance()) < 0.5f) {
            Rocks.erase(Rocks.begin() + static_cast<long>(i));
            ++Score;
            return true;
        }
    }
    return false;
}

// Every 30 ms: the held arrows move the ship, the shots fly on.
int Tick() {
    const float step = 0.1f * static_cast<float>(Speed);
    float x = Ship.GetXDistance();
    float y = Ship.GetYDistance();
    if (Space.IsKeyDown("Left")) {
        x -= step;
    }
    if (Space.IsKeyDown("Right")) {
        x += step;
    }
    if (Space.IsKeyDown("Up")) {
        y -= step;
    }
    if (Space.IsKeyDown("Down")) {
        y += step;
    }
    Ship = Position(Inside(x, Width), Inside(y, Height));
    std::vector<Shot> flying;
    for (Shot shot : Shots) {
        shot.Place = shot.Place + shot.Step;
        const float sx = shot.Place.GetXDistance();
        const float sy = shot.Place.GetYDistance();
        if (sx >= 0 && sx <= Width && sy >= 0 && sy <= Height && !Hit(shot)) {
            flying.push_back(shot);
        }
    }
    Shots = flying;
    if (Rocks.empty()) {
        PlaceRocks();
    }
    Draw();
    return 0;
}

int KeyUp(const std::string& key) {
    if (key == " ") {
        Fire();
    }
    return 0;
}

int KeyDown(const std::string& key) {
    if (key == "Escape") {
        Space.Close();
    }
    return 0;
}

int MouseMoved(const Position& where) {
    Aim = where;
    return 0;
}

int Pressed(const Position& where) {
    if (Space.GetMouseButton() == 1) {
        Aim = where;
        Fire();
    } else if (Space.GetMouseButton() == 3) {
        Ship = where;
    }
    return 0;
}

int Wheel(int steps) {
    Speed = std::max(1, std::min(8, Speed + steps));
    return 0;
}

int ApiMain() {
    PlaceRocks();
    Space.Open();
    Space.SetKeyCallback(KeyDown);
    Space.SetKeyReleaseCallback(KeyUp);
    Space.SetMouseMoveCallback(MouseMoved);
    Space.SetMousePressCallback(Pressed);
    Space.SetMouseWheelCallback(Wheel);
    Space.SetTimerCallback(Tick);
    Space.StartTimer(30);
    Draw();
    return 0;
}
