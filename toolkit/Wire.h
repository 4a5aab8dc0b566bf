// What X carries on the wire: 16-bit coordinates and sizes, text lengths as int and arcs in
// 64ths of a degree. Not installed.
#ifndef QUILLBY_WIRE_H
#define QUILLBY_WIRE_H

#include <cstddef>

namespace quillby {

// X carries coordinates as 16-bit signed and sizes as 16-bit unsigned numbers; a value beyond
// that would wrap on the wire and land somewhere else, so requests are clamped to them.
short WireCoordinate(long long pixels);
unsigned short WireSize(long long pixels);
// A text's length in bytes as Xlib takes it, an int.
int TextLength(size_t bytes);

// X measures arcs in 64ths of a degree.
constexpr int FullCircle = 360 * 64;

} // namespace quillby

#endif
