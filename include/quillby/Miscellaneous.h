// Conversions between centimetres and pixels through PixelsPerCentimeter.
#ifndef QUILLBY_MISCELLANEOUS_H
#define QUILLBY_MISCELLANEOUS_H

#include <cstddef>

#include "GraphicPosition.h"
#include "position.h"

// Whole pixels per centimetre, set once at start-up from the screen width.
extern float PixelsPerCentimeter;

// Truncates the exact product toward zero; not the inverse of d_to_l. A product beyond the
// range of int is clamped to it, and NaN gives 0.
int l_to_d(float distance);
GraphicPosition l_to_d(const Position& position);

// The single-precision quotient; not the inverse of l_to_d.
float d_to_l(int pixels);
Position d_to_l(const GraphicPosition& position);

// X carries coordinates as 16-bit signed and sizes as 16-bit unsigned numbers; a value beyond
// that would wrap on the wire and land somewhere else, so requests are clamped to them.
short WireCoordinate(long long pixels);
unsigned short WireSize(long long pixels);
// A text's length in bytes as Xlib takes it, an int.
int TextLength(size_t bytes);

// X measures arcs in 64ths of a degree.
constexpr int FullCircle = 360 * 64;

#endif
