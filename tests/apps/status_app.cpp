// A toolkit application for the exit-status and hint tests. QUILLBY_SCENARIO picks what
// ApiMain does; what the tests watch for is written to standard output.
#include <cstdlib>
#include <iostream>
#include <string>

// Xlib first, so that quillby.h also declares LoadFont, whose font record is Xlib's.
#include <X11/Xlib.h>

#include <quillby.h>

#include "Scenario.h"

namespace {

// Not called Status: Xlib, included here, makes that name a macro.
SimpleWindow Shown("Status", 6.0f, 4.0f, Position(1.0f, 1.0f));

} // namespace

int ApiMain() {
    const std::string scenario = Scenario();
    if (scenario == "mistakes") {
        // A window never opened, an unknown colour, and no window left when ApiMain returns.
        Shown.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), color(9), false);
        return 0;
    }
    Shown.Open();
    if (scenario == "null-graphic") {
        GraphicManager list;
        list.InsertGraphic(nullptr);
    } else if (scenario == "empty-list") {
        const GraphicManager list;
        list.GetLowerRightOfFirstMessage();
    } else if (scenario == "load-font") {
        XFontStruct* font = nullptr;
        LoadFont(&font, "quillby-no-such-font");
        Terminate();
    } else if (scenario == "terminate") {
        Terminate();
    }
    return 0;
}
