// What the dispatcher shares with the windows and the alert about input: the server's
// auto-repeat, the keys windows hold and the button of the event being dispatched. Not
// installed.
#ifndef QUILLBY_DISPATCH_H
#define QUILLBY_DISPATCH_H

class SimpleWindow;
union _XEvent;

namespace quillby {

// Asks the server, once for the connection, to repeat only presses while a key is held, so
// that a held key is let go once. Where the server refuses, the dispatcher drops the release
// and press pairs that auto-repeat makes.
void AskForDetectableAutoRepeat();
// The server's answer: true once it repeats only presses for this connection.
extern bool RepeatsPressesOnly;
// Whether a registered window follows the keys held in it.
bool AnyWindowWatchesKeys();
// The button of the click, press or drag being dispatched to the window; 0 when none is.
int ButtonInDispatch(const SimpleWindow* window);

// While one lives, the key press being dispatched to the window is an auto-repeat of a key
// held down (repeat true) or its first press. They nest.
class KeyInCallback {
public:
    KeyInCallback(const SimpleWindow* window, bool repeat);
    ~KeyInCallback();
    KeyInCallback(const KeyInCallback&) = delete;
    KeyInCallback& operator=(const KeyInCallback&) = delete;

private:
    const SimpleWindow* SavedWindow;
    bool SavedRepeat;
};
// Whether the key press being dispatched to the window repeats; false when none is.
bool KeyRepeatInDispatch(const SimpleWindow* window);
// Whether the keyboard follows the pointer, so that a window the pointer leaves loses it:
// the focus is PointerRoot, or the root window.
bool KeyboardFollowsPointer();

// Once Xlib reads keys through XKB, it learns a new keyboard map from XKB's own notification,
// not from MappingNotify: hands such a notification to Xlib, so that keys bound since are
// named. Other events are left alone.
void FollowKeyboardMapChange(_XEvent& event);
// Reads the whole keyboard map afresh, for a key the map read so far gives no keysym.
void ReloadKeyboardMap();

// While one lives, an alert that comes up was opened by this window's Message.
class AlertOpenedBy {
public:
    explicit AlertOpenedBy(const SimpleWindow* window);
    ~AlertOpenedBy();
    AlertOpenedBy(const AlertOpenedBy&) = delete;
    AlertOpenedBy& operator=(const AlertOpenedBy&) = delete;

private:
    const SimpleWindow* Saved;
};
// The X window that gets the keys typed under an alert: the one that had the keyboard when it
// came up, if it is the program's; else the window that opened the alert, else the first of
// the program's windows still open; 0 when none is.
unsigned long WindowForKeysTypedInAlert(unsigned long keyboard);

} // namespace quillby

#endif
