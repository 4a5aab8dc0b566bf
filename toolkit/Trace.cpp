// The drawing log that QUILLBY_TRACE turns on: one JSON object a line, written as each call
// is made with one write of the whole line, so that a program that crashes leaves its log
// whole and two programs appending to one log never mix their lines.
#include "Trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ColourPixels.h"
#include "Constants.h"
#include "FileSizeLimit.h"
#include "Utf8.h"

namespace quillby {

namespace {

int Depth = 0;

// A program that draws without end would fill the disk: past this the log ends with a line
// that says so.
constexpr long LogBytes = 8L * 1024 * 1024;
long Written = 0;

// The log, opened at the first drawing call; -1 when QUILLBY_TRACE is unset or empty, or it
// names what cannot be written without blocking or stopping the program (said once). It is
// appended to, never cut, so that programs sharing one log keep each other's lines.
int Log() {
    static const int log = [] {
        const char* path = std::getenv("QUILLBY_TRACE");
        if (path == nullptr || *path == '\0') {
            return -1;
        }
        // A pipe with no reader would block the open, one with a reader a write: only a
        // plain file is taken.
        int file =
            open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        struct stat status;
        if (file >= 0 && (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(file);
            file = -1;
        }
        if (file < 0) {
            std::cerr << "QUILLBY_TRACE: cannot write " << path << "; no drawing is logged\n";
        }
        return file;
    }();
    return log;
}

// Set when a line could not be written whole: the log ends there.
bool Ended = false;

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

// A JSON string of the text as it is drawn: UTF-8, each ill-formed part as U+FFFD.
std::string Quoted(const char* text, size_t length) {
    std::string quoted = "\"";
    for (const char32_t character : DecodeUtf8(text, length, nullptr)) {
        if (character == '"' || character == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(character);
        } else if (character < 0x20 || character == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned int>(character));
            quoted += escape;
        } else if (character < 0x80) {
            quoted += static_cast<char>(character);
        } else {
            quoted += EncodeUtf8(std::u32string(1, character));
        }
    }
    return quoted + "\"";
}

// Whether the call is the outermost traced one and the log is on; enters it either way.
bool Enter() {
    return Depth++ == 0 && Log() >= 0 && !Ended;
}

// Appends the line whole, in one write, or ends the log: past the file-size limit, on a full
// disk or any other failure, the program goes on without it.
void Append(const std::string& line) {
    const FileSizeSignalIgnored held;
    if (!FitsFileSizeLimit(Log(), line.size()) ||
        write(Log(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        Ended = true;
    }
}

void WriteLine(const std::string& line) {
    if (Written > LogBytes) {
        return;
    }
    Written += static_cast<long>(line.size());
    Append(Written > LogBytes ? "{\"operation\":\"log full\"}\n" : line);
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
    return Log() >= 0 && !Ended;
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
