// XTest's header needs Xlib's macros, so it comes before the toolkit's header that takes
// them back.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "Input.h"

namespace {

// The key giving the keysym, and whether it is on the shifted level; 0 when none does.
KeyCode KeyFor(Display* connection, KeySym keysym, bool& shifted) {
    const KeyCode key = XKeysymToKeycode(connection, keysym);
    if (key == 0) {
        return 0;
    }
    int perKey = 0;
    KeySym* levels = XGetKeyboardMapping(connection, key, 1, &perKey);
    // Level 0 is the key alone and level 1 the key with shift. For "question" on a key holding
    // slash and question this is true; a keysym present on both levels needs no shift.
    shifted = levels != nullptr && perKey > 1 && levels[0] != keysym && levels[1] == keysym;
    XFree(levels);
    return key;
}

void Send(Display* connection, KeyCode key, bool down) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so there is none. The sync
    // returns once the server has handled the event, which keeps presses and releases in order.
    XTestFakeKeyEvent(connection, key, down ? 1 : 0, CurrentTime);
    XSync(connection, 0);
}

} // namespace

bool TypeKeysym(const XClient& client, const char* keysym) {
    Display* connection = client.Connection();
    bool shifted = false;
    const KeyCode key = KeyFor(connection, XStringToKeysym(keysym), shifted);
    if (key == 0) {
        return false;
    }
    const KeyCode shift = XKeysymToKeycode(connection, XStringToKeysym("Shift_L"));
    if (shifted) {
        Send(connection, shift, true);
    }
    Send(connection, key, true);
    Send(connection, key, false);
    if (shifted) {
        // Shift is let go last, so it covers the whole keystroke and is not left held for later
        // input.
        Send(connection, shift, false);
    }
    return true;
}

bool PressKeysym(const XClient& client, const char* keysym, bool down) {
    const KeyCode key = XKeysymToKeycode(client.Connection(), XStringToKeysym(keysym));
    if (key == 0) {
        return false;
    }
    // The key stays down on the server until a second call with down false, so callers must pair
    // the two.
    Send(client.Connection(), key, down);
    return true;
}

bool WaitForKeyboard(const XClient& client, Window window, int timeoutMs) {
    const Rectangle area = client.RootGeometry(window);
    client.MoveTo(area.x + area.width / 2, area.y + area.height / 2);
    return WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(client.Connection(), &focus, &revert);
            // Focus on the window itself means that keys arrive. With PointerRoot the keyboard
            // follows the pointer, so its position decides; any other focus means polling again.
            if (focus == window) {
                return true;
            }
            if (focus != PointerRoot) {
                return false;
            }
            Window root, child;
            int rootX, rootY, x, y;
            unsigned int mask;
            // The coordinates are relative to the window, so inside means from 0 up to, but not
            // including, its width and height. A result of 0 means that the pointer is on another
            // screen.
            return XQueryPointer(client.Connection(), window, &root, &child, &rootX, &rootY, &x, &y,
                                 &mask) != 0 &&
                   x >= 0 && y >= 0 && x < area.width && y < area.height;
        },
        timeoutMs);
}

Window WaitForListeningWindow(const XClient& client, const std::string& title, long mask) {
    const Window window = client.WaitForWindow(title);
    return window != 0 && client.WaitForEventMask(window, mask) ? window : 0;
}

void BindSpareKeys(const XClient& client, const std::vector<const char*>& names) {
    Display* connection = client.Connection();
    int low = 0;
    int high = 0;
    XDisplayKeycodes(connection, &low, &high);
    int perKey = 0;
    KeySym* map =
        XGetKeyboardMapping(connection, static_cast<KeyCode>(low), high - low + 1, &perKey);
    size_t next = 0;
    for (int code = low; code <= high && next < names.size(); ++code) {
        bool spare = true;
        for (int level = 0; level < perKey; ++level) {
            // The map holds perKey keysyms for each keycode, starting at low: with low 8 and
            // perKey 7, level 1 of key 10 is entry 15. One bound level is enough to rule the key
            // out.
            spare = spare && map[(code - low) * perKey + level] == NoSymbol;
        }
        if (spare) {
            // The keysym goes on both levels, so it comes out with or without shift and TypeKeysym
            // does not hold shift for it. Names left when the spare keys run out stay unbound.
            KeySym keysym[2] = {XStringToKeysym(names[next]), XStringToKeysym(names[next])};
            ++next;
            XChangeKeyboardMapping(connection, code, 2, keysym, 1);
        }
    }
    XFree(map);
    // The server must have taken the new mapping before this connection reads it again.
    XSync(connection, XFalse);
    ReadKeyboardMapping(connection);
}

void ReadKeyboardMapping(Display* reader) {
    int low = 0;
    int high = 0;
    XDisplayKeycodes(reader, &low, &high);
    // A hand-made event covering every keycode makes Xlib drop its cached mapping without waiting
    // for the server's own notice. Xlib finds the connection through the display field, so it must
    // be set.
    XMappingEvent changed = {};
    changed.type = MappingNotify;
    changed.request = MappingKeyboard;
    changed.first_keycode = low;
    changed.count = high - low + 1;
    changed.display = reader;
    XRefreshKeyboardMapping(&changed);
}
