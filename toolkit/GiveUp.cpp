// Giving up, recorded here and carried out by what the window manager installed.
#include "GiveUp.h"

namespace quillby {

namespace {

bool GaveUp = false;
void (*Termination)() = nullptr;

} // namespace

void InstallTermination(void (*terminate)()) {
    Termination = terminate;
}

void GiveUp() {
    GaveUp = true;
    if (Termination != nullptr) {
        Termination();
    }
}

bool ToolkitGaveUp() {
    return GaveUp;
}

} // namespace quillby
