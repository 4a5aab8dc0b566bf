// Conversions between centimetres and pixels through PixelsPerCentimeter.
#ifndef QUILLBY_MISCELLANEOUS_H
#define QUILLBY_MISCELLANEOUS_H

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

#endif
