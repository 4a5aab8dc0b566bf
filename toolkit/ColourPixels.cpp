// Colours past the eight: the list of names with what the database says of each, and the
// pixels such colours draw with, made or allocated once and kept while the display is open.
#include "Private.h"

#include "ColourPixels.h"

#include <climits>
#include <map>
#include <unordered_map>
#include <vector>

#include "Colours.h"
#include "Connection.h"
#include "Hints.h"
#include "TrueColour.h"

namespace quillby {

namespace {

enum class Lookup { NotYet, Known, Unknown };

struct NamedEntry {
    std::string Name;
    Lookup State;
    color Colour;
};

// A program that makes names without end would fill the memory: past this many, a new name
// gives a colour that draws nothing.
constexpr size_t MostNames = 1 << 16;
constexpr int TooManyNames = NamedColourFlag | ColourPayload;

struct Names {
    std::vector<NamedEntry> Entries;
    std::map<std::string, size_t> Places;
};

// Made at its first use, since NamedColor may run while the globals are being built.
Names& NameList() {
    static Names List;
    return List;
}

// What was made or allocated on the display, forgotten if another display is opened.
struct Made {
    Display* On = nullptr;
    std::unordered_map<uint32_t, unsigned long> Pixels;
    std::unordered_map<unsigned long, ScreenColour> Shown;
    // The colormap's cells, read once it is full.
    std::vector<XColor> Cells;
    // The screen's channels, and whether they hold 8 bits each of a TrueColor pixel.
    Channel Red{0};
    Channel Green{0};
    Channel Blue{0};
    bool Direct = false;
};

Made& MadeHere() {
    static Made Kept;
    if (Kept.On != display) {
        Kept = Made();
        Kept.On = display;
        if (display != nullptr) {
            const Visual* visual = DefaultVisual(display, ScreenNbr);
            Kept.Red = Channel(visual->red_mask);
            Kept.Green = Channel(visual->green_mask);
            Kept.Blue = Channel(visual->blue_mask);
            Kept.Direct = visual->c_class == TrueColor && Kept.Red.Largest == 255 &&
                          Kept.Green.Largest == 255 && Kept.Blue.Largest == 255;
        }
    }
    return Kept;
}

void LookUp(NamedEntry& entry) {
    if (entry.State != Lookup::NotYet || display == nullptr) {
        return;
    }
    XColor exact;
    XColor shown;
    if (XLookupColor(display, DefaultColormap(display, ScreenNbr), entry.Name.c_str(), &exact,
                     &shown) != 0) {
        entry.State = Lookup::Known;
        entry.Colour = RgbColour(exact.red >> 8, exact.green >> 8, exact.blue >> 8);
    } else {
        entry.State = Lookup::Unknown;
    }
}

// The entry of a NamedColor value, looked up if it can be; null past the list.
NamedEntry* EntryOf(int colour) {
    const size_t place = static_cast<size_t>(colour & ColourPayload);
    if (!IsNamedColour(colour) || place >= NameList().Entries.size()) {
        return nullptr;
    }
    NamedEntry& entry = NameList().Entries[place];
    LookUp(entry);
    return &entry;
}

// Which of the colormap's cells is nearest the colour, by the sum of the squared differences.
unsigned long NearestCell(const XColor& wanted) {
    Made& made = MadeHere();
    if (made.Cells.empty()) {
        const int entries = DefaultVisual(display, ScreenNbr)->map_entries;
        made.Cells.resize(static_cast<size_t>(entries));
        for (int cell = 0; cell < entries; ++cell) {
            made.Cells[static_cast<size_t>(cell)].pixel = static_cast<unsigned long>(cell);
        }
        XQueryColors(display, DefaultColormap(display, ScreenNbr), made.Cells.data(), entries);
    }
    unsigned long nearest = ColorTable[Black];
    long long best = LLONG_MAX;
    for (const XColor& cell : made.Cells) {
        const long long red = static_cast<long long>(cell.red) - wanted.red;
        const long long green = static_cast<long long>(cell.green) - wanted.green;
        const long long blue = static_cast<long long>(cell.blue) - wanted.blue;
        const long long distance = red * red + green * green + blue * blue;
        if (distance < best) {
            best = distance;
            nearest = cell.pixel;
        }
    }
    return nearest;
}

unsigned long PixelOfRgb(uint32_t rgb) {
    const unsigned int red = (rgb >> 16) & 0xFF;
    const unsigned int green = (rgb >> 8) & 0xFF;
    const unsigned int blue = rgb & 0xFF;
    // Eight bits a channel hold every colour as it is; on other screens the server's colour map
    // says which is nearest, and it is asked once for each colour.
    Made& made = MadeHere();
    if (made.Direct) {
        return (static_cast<unsigned long>(red) << made.Red.Shift) |
               (static_cast<unsigned long>(green) << made.Green.Shift) |
               (static_cast<unsigned long>(blue) << made.Blue.Shift);
    }
    const auto found = made.Pixels.find(rgb);
    if (found != made.Pixels.end()) {
        return found->second;
    }
    XColor wanted = {};
    wanted.red = static_cast<unsigned short>(red * 257);
    wanted.green = static_cast<unsigned short>(green * 257);
    wanted.blue = static_cast<unsigned short>(blue * 257);
    wanted.flags = DoRed | DoGreen | DoBlue;
    XColor allocated = wanted;
    unsigned long pixel = 0;
    if (XAllocColor(display, DefaultColormap(display, ScreenNbr), &allocated) != 0) {
        pixel = allocated.pixel;
    } else {
        HintOnce("drawing", "colour map full",
                 "the screen's colour map is full, so colours from Rgb and NamedColor are drawn "
                 "in the nearest colour it holds: use fewer colours, or close programs that use "
                 "many.");
        pixel = NearestCell(wanted);
    }
    made.Pixels.emplace(rgb, pixel);
    return pixel;
}

} // namespace

color ColourOfName(const std::string& name) {
    Names& names = NameList();
    auto found = names.Places.find(name);
    if (found == names.Places.end()) {
        if (names.Entries.size() >= MostNames) {
            return static_cast<color>(TooManyNames);
        }
        names.Entries.push_back({name, Lookup::NotYet, Black});
        found = names.Places.emplace(name, names.Entries.size() - 1).first;
    }
    NamedEntry& entry = names.Entries[found->second];
    LookUp(entry);
    return entry.State == Lookup::Known
               ? entry.Colour
               : static_cast<color>(NamedColourFlag | static_cast<int>(found->second));
}

namespace {

bool RgbOfColour(int colour, uint32_t& red, uint32_t& green, uint32_t& blue) {
    if (IsNamedColour(colour)) {
        const NamedEntry* entry = EntryOf(colour);
        if (entry == nullptr || entry->State != Lookup::Known) {
            return false;
        }
        colour = entry->Colour;
    }
    if (!IsRgbColour(colour)) {
        return false;
    }
    red = (static_cast<uint32_t>(colour) >> 16) & 0xFF;
    green = (static_cast<uint32_t>(colour) >> 8) & 0xFF;
    blue = static_cast<uint32_t>(colour) & 0xFF;
    return true;
}

const std::string* NameNotKnown(int colour) {
    static const std::string Surplus = "(one name more than a program may make)";
    if (colour == TooManyNames) {
        return &Surplus;
    }
    const NamedEntry* entry = EntryOf(colour);
    return entry != nullptr && entry->State == Lookup::Unknown ? &entry->Name : nullptr;
}

bool DrawsPastTheEight(int colour) {
    if (IsRgbColour(colour)) {
        return true;
    }
    const NamedEntry* entry = EntryOf(colour);
    return entry != nullptr && entry->State == Lookup::Known;
}

unsigned long PixelPastTheEight(int colour) {
    if (IsRgbColour(colour)) {
        return PixelOfRgb(static_cast<uint32_t>(colour) & ColourPayload);
    }
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    RgbOfColour(colour, red, green, blue);
    return PixelOfRgb((red << 16) | (green << 8) | blue);
}

} // namespace

void WireColours() {
    Backend.DrawsColour = DrawsPastTheEight;
    Backend.UnknownColourName = NameNotKnown;
    Backend.RgbOf = RgbOfColour;
    Backend.ColourPixel = PixelPastTheEight;
}

ScreenColour ScreenColourOf(unsigned long pixel) {
    Made& made = MadeHere();
    if (DefaultVisual(display, ScreenNbr)->c_class == TrueColor) {
        return {static_cast<unsigned short>(made.Red.Read(pixel) * 257),
                static_cast<unsigned short>(made.Green.Read(pixel) * 257),
                static_cast<unsigned short>(made.Blue.Read(pixel) * 257)};
    }
    const auto found = made.Shown.find(pixel);
    if (found != made.Shown.end()) {
        return found->second;
    }
    XColor cell = {};
    cell.pixel = pixel;
    XQueryColor(display, DefaultColormap(display, ScreenNbr), &cell);
    const ScreenColour shown{cell.red, cell.green, cell.blue};
    made.Shown.emplace(pixel, shown);
    return shown;
}

} // namespace quillby
