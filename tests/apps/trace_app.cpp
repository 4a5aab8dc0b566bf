// A toolkit application for the drawing log tests: it draws and ends by itself.
// QUILLBY_SCENARIO "lines" draws QUILLBY_LINES lines, "limited" does that under a file-size
// limit of 2,000 bytes, "texts" writes text that is not all well-formed UTF-8.
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow Logged("Logged", 6.0f, 4.0f, Position(1.0f, 1.0f));

void DrawLines() {
    const char* count = std::getenv("QUILLBY_LINES");
    for (int i = 0, lines = count != nullptr ? std::atoi(count) : 10; i < lines; ++i) {
        Logged.RenderLine(Position(0.5f, 0.5f), Position(5.5f, 3.5f), Blue, 0.0f);
    }
}

} // namespace

int ApiMain() {
    alarm(30);
    const std::string chosen = Scenario();
    Logged.Open();
    if (chosen == "lines") {
        DrawLines();
    } else if (chosen == "limited") {
        const rlimit limit = {2000, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        DrawLines();
    } else if (chosen == "texts") {
        for (const char* text : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                 "ok \xE2\x82\xAC", "\x7F"}) {
            Logged.RenderText(Position(3.0f, 2.0f), text, Black, White);
        }
    }
    Say("drawn");
    Terminate();
    return 0;
}
