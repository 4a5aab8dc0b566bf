// Spinner: a star turns in the middle of a night sky, ringed by dots in every hue; a click
// turns it the other way. Colours from Rgb and NamedColor, text in sizes and bold, and a
// picture turned by DrawPictureRotated. The star is the pairs game's card face, star.png,
// looked for in the current folder.
#include <quillby.h>

#include <cmath>
#include <string>

SimpleWindow Sky("Spinner", 12.0, 9.2, Position(2.0, 2.0));
Picture Star("star.png");
float Angle = 0;
float Step = 6; // degrees each tick, clockwise

// A colour around the colour wheel: 0 red, 120 green, 240 blue.
color Hue(float degrees) {
    const float red = std::cos(degrees * 3.14159f / 180) * 127 + 128;
    const float green = std::cos((degrees - 120) * 3.14159f / 180) * 127 + 128;
    const float blue = std::cos((degrees - 240) * 3.14159f / 180) * 127 + 128;
    return Rgb(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
}

void Draw() {
    Sky.Clear(NamedColor("midnight blue"));
    Sky.SetTextSize(0.9);
    Sky.SetTextBold(true);
    Sky.RenderText(Position(6.0, 0.9), "Turning star", NamedColor("gold"));
    for (int dot = 0; dot < 12; ++dot) {
        const float at = dot * 30 + Angle;
        const Position place(6.0 + 2.8 * std::sin(at * 3.14159f / 180),
                             4.9 - 2.8 * std::cos(at * 3.14159f / 180));
        Sky.RenderEllipse(place - Position(0.3, 0.3), place + Position(0.3, 0.3), Hue(dot * 30),
                          White, 0.05);
    }
    Sky.DrawPictureRotated(Star, Position(6.0, 4.9), Angle);
    Sky.SetTextSize(0.4);
    Sky.SetTextBold(false);
    const std::string turn = Step > 0 ? "clockwise" : "anticlockwise";
    Sky.RenderTextAt(Position(0.3, 8.0),
                     "Angle: " + std::to_string(static_cast<int>(Angle)) + "°\nTurning " + turn +
                         ": click to turn back",
                     NamedColor("light sky blue"));
}

int Tick() {
    Angle = std::fmod(Angle + Step + 360, 360);
    Draw();
    return 0;
}

int TurnBack(const Position&) {
    Step = -Step;
    Draw();
    return 0;
}

int ApiMain() {
    Sky.Open();
    Draw();
    Sky.SetTimerCallback(Tick);
    Sky.SetMouseClickCallback(TurnBack);
    Sky.StartTimer(40);
    return 0;
}
