// Who the keys are for: whether the key press being dispatched repeats a held key, whether the
// keyboard follows the pointer, and which window gets the keys typed under an alert.
#include "Private.h"

#include "Dispatch.h"

#include "WindowManagerState.h"

namespace {

const SimpleWindow* KeyOwner = nullptr;
bool KeyRepeats = false;
const SimpleWindow* AlertOpener = nullptr;

} // namespace

namespace quillby {

KeyInCallback::KeyInCallback(const SimpleWindow* window, bool repeat)
    : SavedWindow(KeyOwner), SavedRepeat(KeyRepeats) {
    KeyOwner = window;
    KeyRepeats = repeat;
}

KeyInCallback::~KeyInCallback() {
    KeyOwner = SavedWindow;
    KeyRepeats = SavedRepeat;
}

bool KeyRepeatInDispatch(const SimpleWindow* window) {
    return window != nullptr && window == KeyOwner && KeyRepeats;
}

bool KeyboardFollowsPointer() {
    Window focus = XNone;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == PointerRoot || focus == RootWindow(display, ScreenNbr);
}

namespace {

// XKB's event code on this display, or -1 without XKB.
int XkbEventOnDisplay() {
    static const Display* asked = nullptr;
    static int code = -1;
    if (asked != display) {
        asked = display;
        int opcode = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &code, &error, &major, &minor)) {
            code = -1;
        }
    }
    return code;
}

} // namespace

void FollowKeyboardMapChange(XEvent& event) {
    const int code = XkbEventOnDisplay();
    if (code < 0 || event.type != code) {
        return;
    }
    const int kind = reinterpret_cast<XkbAnyEvent&>(event).xkb_type;
    if (kind == XkbMapNotify || kind == XkbNewKeyboardNotify) {
        XRefreshKeyboardMapping(reinterpret_cast<XMappingEvent*>(&event));
    }
}

void ReloadKeyboardMap() {
    const int code = XkbEventOnDisplay();
    if (code < 0) {
        return;
    }
    // As a new keyboard's notification makes Xlib do: the whole map read afresh.
    XkbNewKeyboardNotifyEvent renewed = {};
    renewed.type = code;
    renewed.display = display;
    renewed.xkb_type = XkbNewKeyboardNotify;
    renewed.device = XkbUseCoreKbd;
    XRefreshKeyboardMapping(reinterpret_cast<XMappingEvent*>(&renewed));
}

AlertOpenedBy::AlertOpenedBy(const SimpleWindow* window) : Saved(AlertOpener) {
    AlertOpener = window;
}

AlertOpenedBy::~AlertOpenedBy() {
    AlertOpener = Saved;
}

unsigned long WindowForKeysTypedInAlert(unsigned long keyboard) {
    if (keyboard != XNone && WinManager.GetWindow(keyboard) != nullptr) {
        return keyboard;
    }
    return WinManager.OpenerOrFirstWindow(AlertOpener);
}

} // namespace quillby

unsigned long WindowManager::OpenerOrFirstWindow(const SimpleWindow* opener) const {
    if (opener != nullptr && IsRegistered(opener)) {
        return WindowState::Of(*opener).WindowId;
    }
    // The list holds the latest first.
    const DispatchListEntry* first = ManagerState::Kept().Head;
    while (first != nullptr && first->Next != nullptr) {
        first = first->Next;
    }
    return first != nullptr ? WindowState::Of(*first->Window).WindowId : 0;
}

bool SimpleWindow::IsKeyRepeat() const {
    // The window starts watching its keys, as IsKeyDown makes it; the key being dispatched
    // counts as held from now on.
    if (!Data->WatchesKeys()) {
        Data->KeysAsked = true;
        if (Data->HasLiveWindow()) {
            Data->SelectInput();
        }
    }
    return KeyRepeatInDispatch(this);
}
