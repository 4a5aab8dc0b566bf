// The X error policy: errors on the resources of windows that another client destroyed are
// absorbed and those windows closed through the usual path, and so are those on the XRender
// pictures that pictures were drawn through on them; every other error is Xlib's.
#include "Private.h"

#include "ErrorPolicy.h"
#include "WindowManagerState.h"
#include "Backend.h"

#include <X11/Xproto.h>

#include <array>

namespace {

XErrorHandler XlibErrorHandler = nullptr;
// The request after which a window, pixmap or graphics context made on a vanished window was
// refused: the requests that use what was not made, sent right after, fail too.
unsigned long RefusedCreationSerial = 0;
constexpr unsigned long RequestsUsingARefusedResource = 64;

bool SaysResourceIsMissing(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           error.error_code == BadPixmap || error.error_code == BadGC;
}

bool IsCreation(const XErrorEvent& error) {
    return error.request_code == X_CreateWindow || error.request_code == X_CreatePixmap ||
           error.request_code == X_CreateGC;
}

// The error policy: an error saying that a window another client destroyed, or its backing
// pixmap, does not exist is absorbed, and the window is closed in the loop; so is one on what
// the server refused to make on such a window. Any other error goes to Xlib's handler, which
// reports it and ends the program.
int AbsorbVanishedResourceErrors(Display* connection, XErrorEvent* error) {
    // A picture drawn on a window that another client destroyed: the server freed its target.
    if (Backend.IsErrorOnVanishedPictureTarget != nullptr &&
        Backend.IsErrorOnVanishedPictureTarget(error->error_code, error->resourceid)) {
        return 0;
    }
    if (!SaysResourceIsMissing(*error)) {
        return XlibErrorHandler(connection, error);
    }
    if (WinManager.MarkVanished(error->resourceid) || AbsorbsErrorsOn(error->resourceid)) {
        AbsorbErrorsOn(error->resourceid);
        if (IsCreation(*error)) {
            RefusedCreationSerial = error->serial;
        }
        return 0;
    }
    if (RefusedCreationSerial != 0 &&
        error->serial - RefusedCreationSerial <= RequestsUsingARefusedResource) {
        if (IsCreation(*error)) {
            RefusedCreationSerial = error->serial;
        }
        return 0;
    }
    return XlibErrorHandler(connection, error);
}

} // namespace

namespace quillby {

namespace {

// Errors on a resource come back some requests after the resource vanished; enough entries
// for every window and alert that can vanish in that time.
std::array<unsigned long, 64> AbsorbedResources{};
size_t NextAbsorbedResource = 0;

} // namespace

void InstallErrorPolicy() {
    XlibErrorHandler = XSetErrorHandler(AbsorbVanishedResourceErrors);
}

void AbsorbErrorsOn(unsigned long resource) {
    if (resource == 0 || AbsorbsErrorsOn(resource)) {
        return;
    }
    AbsorbedResources[NextAbsorbedResource] = resource;
    NextAbsorbedResource = (NextAbsorbedResource + 1) % AbsorbedResources.size();
}

bool AbsorbsErrorsOn(unsigned long resource) {
    for (unsigned long absorbed : AbsorbedResources) {
        if (absorbed != 0 && absorbed == resource) {
            return true;
        }
    }
    return false;
}

} // namespace quillby

bool WindowManager::MarkVanished(unsigned long resource) {
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        WindowState& window = WindowState::Of(*entry->Window);
        if (window.WindowId == resource) {
            window.WindowDestroyed = true;
        } else if (window.BackingPixmap == resource) {
            window.PixmapLost = true;
        } else {
            continue;
        }
        Data.VanishedPending = true;
        return true;
    }
    return false;
}

void WindowManager::CloseVanishedWindows(int& result) {
    while (Data.VanishedPending) {
        Data.VanishedPending = false;
        for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
            SimpleWindow* window = entry->Window;
            const WindowState& state = WindowState::Of(*window);
            if (state.WindowDestroyed || state.PixmapLost) {
                // The quit callback may close other windows: look again from the start.
                Data.VanishedPending = true;
                result = CloseAWindow(window);
                ShowDrawing();
                break;
            }
        }
    }
}
