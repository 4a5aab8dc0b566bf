// Colours from red, green and blue, and from names.
#include "Private.h"

#include "Color.h"

#include <algorithm>

#include "ColourPixels.h"
#include "Hints.h"

namespace {

// The amount as 0 to 255, with a hint when it lay outside.
uint32_t Amount(int amount, const char* which) {
    if (amount < 0 || amount > 255) {
        const int used = std::clamp(amount, 0, 255);
        HintOnce("Rgb", "out of range",
                 "Rgb was given " + std::to_string(amount) + " for " + which +
                     ": each amount is from 0 to 255, so " + std::to_string(used) + " is used.");
    }
    return static_cast<uint32_t>(std::clamp(amount, 0, 255));
}

// The colour unit's part of the backend, filled during static initialisation: this file is
// linked into every program that makes a colour with Rgb or NamedColor, and only into those.
const bool ColoursWired = (WireColours(), true);

} // namespace

color Rgb(int red, int green, int blue) {
    // In this order, so that the first amount out of range is the one the hint names.
    const uint32_t r = Amount(red, "red");
    const uint32_t g = Amount(green, "green");
    const uint32_t b = Amount(blue, "blue");
    return RgbColour(r, g, b);
}

color NamedColor(const std::string& name) {
    return ColourOfName(name);
}
