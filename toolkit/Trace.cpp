// The drawing log that QUILLBY_TRACE turns on: one JSON object a line, written as each call
// is made and flushed a line at a time, so that a program that crashes leaves its log whole.
#include "Trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ColourPixels.h"
#include "Constants.h"

namespace quillby {

namespace {

int Depth = 0;

// A program that draws without end would fill the disk: past this the log ends with a line
// that says so.
constexpr long LogBytes = 8L * 1024 * 1024;
long Written = 0;

// The log, opened at the first drawing call; null when QUILLBY_TRACE is unset or empty, or
// the file cannot be written (said once).
std::FILE* Log() {
    static std::FILE* const log = [] {
        const char* path = std::getenv("QUILLBY_TRACE");
        if (path == nullptr || *path == '\0') {
            return static_cast<std::FILE*>(nullptr);
        }
        std::FILE* file = std::fopen(path, "w");
        if (file == nullptr) {
            std::cerr << "QUILLBY_TRACE: cannot write " << path << "; no drawing is logged\n";
            return file;
        }
        std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
        return file;
    }();
    return log;
}

// The shortest decimal that reads back as the same float; null for what JSON cannot hold.
std::string Number(float value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string Pair(float x, float y) {
    return "[" + Number(x) + "," + Number(y) + "]";
}

std::string Point(const Position& position) {
    return Pair(position.GetXDistance(), position.GetYDistance());
}

std::string Quoted(const char* text, size_t length);

// The eight by name, any other colour as [red, green, blue], a name the database does not have
// as that name.
std::string Colour(int colour) {
    static const char* const names[] = {"black", "white",  "red",  "green",
                                        "blue",  "yellow", "cyan", "magenta"};
    if (colour >= Black && colour <= Magenta) {
        return std::string("\"") + names[colour] + "\"";
    }
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    if (RgbOf(colour, red, green, blue)) {
        return "[" + std::to_string(red) + "," + std::to_string(green) + "," +
               std::to_string(blue) + "]";
    }
    if (const std::string* name = UnknownColourName(colour)) {
        return Quoted(name->data(), name->size());
    }
    return std::to_string(colour);
}

// The length of the UTF-8 sequence that starts the bytes, or 0 when they do not start one.
size_t SequenceLength(const unsigned char* bytes, size_t available) {
    const unsigned char first = bytes[0];
    const size_t length = first >= 0xF0 && first <= 0xF4   ? 4
                          : first >= 0xE0                  ? 3
                          : first >= 0xC2 && first <= 0xDF ? 2
                                                           : 0;
    if (length == 0 || length > available) {
        return 0;
    }
    for (size_t index = 1; index < length; ++index) {
        if ((bytes[index] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// A JSON string of the bytes: UTF-8 as it is, any other byte as the Latin-1 character.
std::string Quoted(const char* text, size_t length) {
    std::string quoted = "\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t index = 0; index < length; ++index) {
        const unsigned char byte = bytes[index];
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else if (byte < 0x80) {
            quoted += static_cast<char>(byte);
        } else if (const size_t sequence = SequenceLength(bytes + index, length - index)) {
            quoted.append(text + index, sequence);
            index += sequence - 1;
        } else {
            quoted += static_cast<char>(0xC0 | (byte >> 6));
            quoted += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return quoted + "\"";
}

// Whether the call is the outermost traced one and the log is on; enters it either way.
bool Enter() {
    return Depth++ == 0 && Log() != nullptr;
}

void WriteLine(const std::string& line) {
    if (Written > LogBytes) {
        return;
    }
    Written += static_cast<long>(line.size());
    std::fputs(Written > LogBytes ? "{\"operation\":\"log full\"}\n" : line.c_str(), Log());
}

void Write(const char* operation, const TracedWindow& window, const std::string& fields) {
    WriteLine("{\"operation\":\"" + std::string(operation) +
              "\",\"window\":" + Quoted(window.Title.data(), window.Title.size()) +
              ",\"window_size\":" + Pair(window.Width, window.Height) + fields + "}\n");
}

const char* Boolean(bool value) {
    return value ? "true" : "false";
}

} // namespace

Traced::Traced(const char* operation, const TracedWindow& window, const Position& first,
               const Position& second, int colour, bool border)
    : Outermost(Enter()) {
    if (Outermost) {
        Write(operation, window,
              ",\"from\":" + Point(first) + ",\"to\":" + Point(second) +
                  ",\"colour\":" + Colour(colour) + ",\"border\":" + Boolean(border));
    }
}

Traced::Traced(const TracedWindow& window, const Position& start, const Position& end, int colour,
               float thickness)
    : Outermost(Enter()) {
    if (Outermost) {
        Write("line", window,
              ",\"from\":" + Point(start) + ",\"to\":" + Point(end) +
                  ",\"colour\":" + Colour(colour) + ",\"thickness\":" + Number(thickness));
    }
}

Traced::Traced(const TracedWindow& window, const Position* points, int count, int colour,
               bool border)
    : Outermost(Enter()) {
    if (Outermost) {
        std::string list = "[";
        for (int index = 0; points != nullptr && index < count; ++index) {
            list += (index == 0 ? "" : ",") + Point(points[index]);
        }
        Write("polygon", window,
              ",\"points\":" + list + "],\"colour\":" + Colour(colour) +
                  ",\"border\":" + Boolean(border));
    }
}

Traced::Traced(const TracedWindow& window, const Position& upperLeft, float width, float height)
    : Outermost(Enter()) {
    if (Outermost) {
        Write("erase", window, ",\"at\":" + Point(upperLeft) + ",\"size\":" + Pair(width, height));
    }
}

Traced::Traced(const char* operation, const TracedWindow& window, const Position& upperLeft,
               const Position& size)
    : Outermost(Enter()) {
    if (Outermost) {
        Write(operation, window, ",\"at\":" + Point(upperLeft) + ",\"size\":" + Point(size));
    }
}

Traced::Traced(const TracedWindow& window, const Position& centre, const char* text, size_t length,
               int foreground, int background)
    : Outermost(Enter()) {
    if (Outermost) {
        Write("text", window,
              ",\"at\":" + Point(centre) + ",\"text\":" + Quoted(text, length) +
                  ",\"colour\":" + Colour(foreground) + ",\"background\":" + Colour(background));
    }
}

Traced::Traced(const char* operation, const TracedWindow& window, const Position& first,
               const Position& second, const TracedOutline& outline)
    : Outermost(Enter()) {
    if (Outermost) {
        const std::string fill =
            outline.Fill != nullptr ? ",\"colour\":" + Colour(*outline.Fill) : "";
        Write(operation, window,
              ",\"from\":" + Point(first) + ",\"to\":" + Point(second) + fill + ",\"outline\":" +
                  Colour(outline.Outline) + ",\"thickness\":" + Number(outline.Thickness));
    }
}

Traced::Traced(const TracedWindow& window, const Position* points, int count,
               const TracedOutline& outline)
    : Outermost(Enter()) {
    if (Outermost) {
        std::string list = "[";
        for (int index = 0; points != nullptr && index < count; ++index) {
            list += (index == 0 ? "" : ",") + Point(points[index]);
        }
        const std::string fill =
            outline.Fill != nullptr ? ",\"colour\":" + Colour(*outline.Fill) : "";
        Write("polygon", window,
              ",\"points\":" + list + "]" + fill + ",\"outline\":" + Colour(outline.Outline) +
                  ",\"thickness\":" + Number(outline.Thickness));
    }
}

Traced::Traced(const TracedWindow& window, int colour) : Outermost(Enter()) {
    if (Outermost) {
        Write("clear", window, ",\"colour\":" + Colour(colour));
    }
}

Traced::Traced(const TracedWindow& window, const Position& position, const std::string& text,
               int foreground, int background, const TracedText& look)
    : Outermost(Enter()) {
    if (Outermost) {
        std::string fields = ",\"at\":" + Point(position) +
                             ",\"text\":" + Quoted(text.data(), text.size()) +
                             ",\"colour\":" + Colour(foreground) +
                             ",\"background\":" + (look.Block ? Colour(background) : "null");
        if (look.Size > 0) {
            fields += ",\"text_size\":" + Number(look.Size);
        }
        if (look.Bold) {
            fields += ",\"bold\":true";
        }
        if (look.AtCorner) {
            fields += ",\"anchor\":\"corner\"";
        }
        Write("text", window, fields);
    }
}

Traced::Traced(const TracedWindow& window, const Position& upperLeft, const Position& size,
               float degrees, bool mirrored, bool upsideDown)
    : Outermost(Enter()) {
    if (Outermost) {
        std::string fields = ",\"at\":" + Point(upperLeft) + ",\"size\":" + Point(size);
        if (mirrored || upsideDown) {
            fields += std::string(",\"mirrored\":") + Boolean(mirrored) +
                      ",\"upside_down\":" + Boolean(upsideDown);
        } else {
            fields += ",\"degrees\":" + Number(degrees);
        }
        Write("picture", window, fields);
    }
}

Traced::~Traced() {
    --Depth;
}

bool Tracing() {
    return Log() != nullptr;
}

void TraceCall(const char* operation, const std::string& fields) {
    if (Tracing()) {
        WriteLine("{\"operation\":\"" + std::string(operation) + "\"" + fields + "}\n");
    }
}

std::string TraceText(const std::string& text) {
    return Quoted(text.data(), text.size());
}

std::string TraceNumber(float value) {
    return Number(value);
}

} // namespace quillby
