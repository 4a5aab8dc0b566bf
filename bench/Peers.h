// What the benchmarks of drawing as the peers draw share: the rows' names, the text and its
// size, the turned sprite's angle and centre. Free of Xlib and of any toolkit.
#ifndef QUILLBY_BENCH_PEERS_H
#define QUILLBY_BENCH_PEERS_H

constexpr const char* EightRow = "RenderRectangle (one of the eight)";
constexpr const char* RgbRow = "RenderRectangle (Rgb colour)";
constexpr const char* SizedTextRow = "RenderText (0.5 cm, no block)";
constexpr const char* TurnedRow = "DrawPictureRotated (64 x 64 sprite, 30 degrees)";

// The sized text, its size in centimetres (17 pixels at the benchmarks' 35 a centimetre), and
// the upper-left corner of its line in centimetres.
constexpr const char* SizedText = "Score: 12345  Lives: 3";
constexpr float TextSizeCm = 0.5f;
constexpr float TextLeft = 1.0f;
constexpr float TextTop = 5.5f;

// The sprite's turn, clockwise, about its centre at (5 cm, 4 cm).
constexpr float TurnDegrees = 30.0f;
constexpr float TurnCentreX = 5.0f;
constexpr float TurnCentreY = 4.0f;

#endif
