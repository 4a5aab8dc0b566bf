// Where main's frame is: an object whose storage lies between it and the caller's frame was
// declared in a function.
#include "MainFrame.h"

namespace quillby {

namespace {

const char* MainFrame = nullptr;

} // namespace

void NoteMainFrame(const void* frame) {
    MainFrame = static_cast<const char*>(frame);
}

bool DeclaredInAFunction(const void* object) {
    const char here = 0;
    const char* at = static_cast<const char*>(object);
    return MainFrame != nullptr && at > &here && at < MainFrame;
}

} // namespace quillby
