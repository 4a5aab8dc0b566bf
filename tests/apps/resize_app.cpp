// A toolkit application for the resize tests: one window that says each repaint ("refresh")
// and each resize ("resize W H" from the callback, "size W H" from GetWidth and GetHeight),
// in centimetres. QUILLBY_SCENARIO "fixed" keeps its size, "least" gives it a least size of
// 5 by 3 cm; it ends when it is closed.
#include <iostream>
#include <string>

#include <quillby.h>

#include "Scenario.h"

namespace {

SimpleWindow One("One", 6.0f, 4.0f, Position(1.0f, 1.0f));

int Resized(float width, float height) {
    std::cout << "resize " << width << " " << height << "\nsize " << One.GetWidth() << " "
              << One.GetHeight() << std::endl;
    return 0;
}

int Refreshed() {
    Say("refresh");
    return 0;
}

} // namespace

int ApiMain() {
    const std::string chosen = Scenario();
    if (chosen == "fixed") {
        One.SetFixedSize(true);
    } else if (chosen == "least") {
        One.SetLeastSize(5.0f, 3.0f);
    }
    One.SetRefreshCallback(Refreshed);
    One.SetResizeCallback(Resized);
    One.Open();
    Say("ready");
    return 0;
}
