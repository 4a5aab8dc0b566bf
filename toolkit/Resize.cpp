// Resizing: the windows that set a resize callback or limit their size, each with what it
// asked, and the windows whose new size waits for its callback.
#include "Private.h"

#include "Resize.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Crash.h"
#include "Hints.h"
#include "Placement.h"
#include "WindowManagerState.h"

namespace quillby {

namespace {

struct Resizing {
    std::string Title;
    ResizeCallback Callback = nullptr;
    bool Fixed = false;
    int LeastWidth = 0;
    int LeastHeight = 0;
    // The size the callback was last told of (or the window opened with), and the latest.
    int ToldWidth = 0;
    int ToldHeight = 0;
    int Width = 0;
    int Height = 0;
    bool Waiting = false;
};

// Never destroyed: a global window's destructor, run after main, forgets its entry here.
std::unordered_map<const SimpleWindow*, Resizing>& Windows() {
    static auto* const windows = new std::unordered_map<const SimpleWindow*, Resizing>;
    return *windows;
}

Resizing* Find(const SimpleWindow* window) {
    auto& windows = Windows();
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : &found->second;
}

bool AnyWaiting = false;

int IsExposure(Display*, XEvent* event, XPointer) {
    return event->type == Expose ? XTrue : XFalse;
}

} // namespace

void SetResizeCallbackOf(const SimpleWindow* window, const std::string& title,
                         ResizeCallback callback) {
    Resizing& resizing = Windows()[window];
    resizing.Title = title;
    resizing.Callback = callback;
}

bool IsSizeFixed(const SimpleWindow* window) {
    const Resizing* resizing = Find(window);
    return resizing != nullptr && resizing->Fixed;
}

void SetSizeFixed(const SimpleWindow* window, bool fixed) {
    Windows()[window].Fixed = fixed;
}

void LeastSizeOf(const SimpleWindow* window, int& width, int& height) {
    const Resizing* resizing = Find(window);
    width = resizing != nullptr ? resizing->LeastWidth : 0;
    height = resizing != nullptr ? resizing->LeastHeight : 0;
}

void SetLeastSizeOf(const SimpleWindow* window, int width, int height) {
    Resizing& resizing = Windows()[window];
    resizing.LeastWidth = width;
    resizing.LeastHeight = height;
}

bool LimitsSize(const SimpleWindow* window) {
    const Resizing* resizing = Find(window);
    return resizing != nullptr &&
           (resizing->Fixed || resizing->LeastWidth > 0 || resizing->LeastHeight > 0);
}

void NoteOpenedSize(const SimpleWindow* window, int width, int height) {
    if (Resizing* resizing = Find(window)) {
        resizing->ToldWidth = resizing->Width = width;
        resizing->ToldHeight = resizing->Height = height;
        resizing->Waiting = false;
    }
}

void NoteConfiguredSize(const SimpleWindow* window, int width, int height) {
    Resizing* resizing = Find(window);
    if (resizing == nullptr || resizing->Callback == nullptr) {
        return;
    }
    resizing->Width = width;
    resizing->Height = height;
    resizing->Waiting = width != resizing->ToldWidth || height != resizing->ToldHeight;
    AnyWaiting = AnyWaiting || resizing->Waiting;
}

void CallResizeCallbacks() {
    if (!AnyWaiting) {
        return;
    }
    AnyWaiting = false;
    std::vector<const SimpleWindow*> waiting;
    for (const auto& [window, resizing] : Windows()) {
        if (resizing.Waiting) {
            waiting.push_back(window);
        }
    }
    // The repaint comes first: once the server has answered a round trip, the exposures the
    // new size made are queued, and they are dispatched now, ahead of their turn.
    XSync(display, XFalse);
    int result = 1;
    while (WinManager.DispatchNext(IsExposure, result)) {
    }
    // Each callback may close or delete any window, and so forget its entry.
    for (const SimpleWindow* window : waiting) {
        Resizing* resizing = Find(window);
        if (resizing == nullptr || !resizing->Waiting || resizing->Callback == nullptr ||
            !WinManager.IsRegistered(window)) {
            continue;
        }
        resizing->Waiting = false;
        resizing->ToldWidth = resizing->Width;
        resizing->ToldHeight = resizing->Height;
        const ResizeCallback callback = resizing->Callback;
        const float width = d_to_l(resizing->Width);
        const float height = d_to_l(resizing->Height);
        const RunningCallback running("the resize callback", resizing->Title);
        callback(width, height);
    }
}

void ForgetResizing(const SimpleWindow* window) {
    Windows().erase(window);
}

} // namespace quillby

namespace {

// The window manager's normal hints as SetWindowHints makes them, with the size limits.
void SendSizeHints(unsigned long window, int x, int y, int width, int height, bool fixed,
                   int leastWidth, int leastHeight) {
    XSizeHints hints = {};
    hints.flags = PPosition | PSize | PMinSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    hints.min_width = std::max(leastWidth, MinimumWindowWidth);
    hints.min_height = leastHeight;
    if (fixed) {
        hints.flags |= PMaxSize;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
    }
    XSetWMNormalHints(display, window, &hints);
}

// Pixels for a size in centimetres; a size that is negative or not finite is none.
int LeastPixels(const char* operation, float centimetres) {
    if (HintIfNotFinite(operation, {centimetres}) || centimetres <= 0) {
        return 0;
    }
    return l_to_d(centimetres);
}

} // namespace

void SimpleWindow::SetResizeCallback(int (*callback)(float width, float height)) {
    Data->PumpIfStarting();
    SetResizeCallbackOf(this, Data->Title, callback);
    NoteOpenedSize(this, Data->DeviceWidth, Data->DeviceHeight);
}

void SimpleWindow::SetFixedSize(bool fixed) {
    Data->PumpIfStarting();
    if (fixed == IsSizeFixed(this)) {
        return;
    }
    SetSizeFixed(this, fixed);
    Data->SendSizeLimits();
}

void SimpleWindow::SetLeastSize(float width, float height) {
    Data->PumpIfStarting();
    HintIfNegative("SetLeastSize", width, height);
    SetLeastSizeOf(this, LeastPixels("SetLeastSize", width), LeastPixels("SetLeastSize", height));
    Data->SendSizeLimits();
}

void WindowState::SendSizeLimits() const {
    if (!HasLiveWindow()) {
        return;
    }
    int leastWidth = 0;
    int leastHeight = 0;
    LeastSizeOf(Owner, leastWidth, leastHeight);
    SendSizeHints(WindowId, DeviceX, DeviceY, DeviceWidth, DeviceHeight, IsSizeFixed(Owner),
                  leastWidth, leastHeight);
}
