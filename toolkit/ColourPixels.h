// What a color value stands for and the pixel it draws with: the eight index ColorTable; a
// colour from Rgb carries its red, green and blue; one from NamedColor carries its place in
// the list of names, looked up at its first drawing. Not installed.
#ifndef QUILLBY_COLOURPIXELS_H
#define QUILLBY_COLOURPIXELS_H

#include <cstdint>
#include <string>

#include "Backend.h"
#include "Colours.h"
#include "Connection.h"
#include "Constants.h"

namespace quillby {

// The values past the eight: the flag above the low 24 bits, which hold the red, green and
// blue of an Rgb colour, or the place of a name in the list of names.
constexpr int RgbColourFlag = 0x1000000;
constexpr int NamedColourFlag = 0x2000000;
constexpr int ColourPayload = 0xFFFFFF;

inline bool IsRgbColour(int colour) {
    return (colour & ~ColourPayload) == RgbColourFlag;
}

inline bool IsNamedColour(int colour) {
    return (colour & ~ColourPayload) == NamedColourFlag;
}

inline color RgbColour(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<color>(RgbColourFlag | static_cast<int>((red << 16) | (green << 8) | blue));
}

// The name's colour: an Rgb colour once it is known (the display is open and the database has
// it), else its place in the list of names, to be looked up (again) when it is drawn.
color ColourOfName(const std::string& name);

// Fills the backend's colour part with what follows; Color.cpp calls it during its static
// initialisation, so that only a program that makes a colour with Rgb or NamedColor links this
// unit, and every other draws the eight alone.
void WireColours();

// The red, green and blue that an Rgb colour or a known name stands for, 0 to 255 each; false
// for the eight and for what draws nothing.
inline bool RgbOf(int colour, uint32_t& red, uint32_t& green, uint32_t& blue) {
    return Backend.RgbOf != nullptr && Backend.RgbOf(colour, red, green, blue);
}

// The name of a NamedColor that the database does not have, looked up now if need be; null for
// every other value, and while the display is not open.
inline const std::string* UnknownColourName(int colour) {
    return Backend.UnknownColourName != nullptr ? Backend.UnknownColourName(colour) : nullptr;
}

// Whether the colour draws: one of the eight, an Rgb colour, or a name the database has.
inline bool DrawsColour(int colour) {
    return KnownColor(colour) || (Backend.DrawsColour != nullptr && Backend.DrawsColour(colour));
}

// The pixel a colour that draws is drawn with: the eight's from ColorTable; any other's made
// from its red, green and blue on a TrueColor screen of 8 bits a channel, else allocated in the
// default colormap at its first use and kept, or, when the colormap is full, the nearest colour
// it holds (with one hint).
inline unsigned long ColourPixel(const color& colour) {
    return KnownColor(colour) ? ColorTable[colour] : Backend.ColourPixel(colour);
}

// The colour a pixel shows on the screen, 16 bits a channel.
struct ScreenColour {
    unsigned short Red;
    unsigned short Green;
    unsigned short Blue;
};
ScreenColour ScreenColourOf(unsigned long pixel);

} // namespace quillby

#endif
