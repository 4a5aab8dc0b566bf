// Giving up, recorded here and carried out by the backend's way to end.
#include "GiveUp.h"

#include "Backend.h"

namespace quillby {

namespace {

bool GaveUp = false;

} // namespace

void GiveUp() {
    GaveUp = true;
    if (Backend.Terminate != nullptr) {
        Backend.Terminate();
    }
}

bool ToolkitGaveUp() {
    return GaveUp;
}

} // namespace quillby
