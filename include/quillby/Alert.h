// Top-level window creation, the window manager's close protocol, and the modal alert box
// with its push button.
#ifndef QUILLBY_ALERT_H
#define QUILLBY_ALERT_H

#include <string>

#include "Constants.h"
#include "GraphicManager.h"

// Creates a top-level window at (x, y) of width × height pixels, describes it to the window
// manager, maps it and waits (a few seconds at most) for its first exposure, which is taken
// off the queue. 1 on success, 0 on failure.
int CreateWindow(unsigned long& window, const std::string& title, int x, int y, int width,
                 int height, const int& fixedSize);
int SetWindowHints(const unsigned long& window, const std::string& title, int x, int y, int width,
                   int height, const int& fixedSize);

// Has the window manager's close button send a close request instead of destroying the window.
void SetWMCloseWindow(const unsigned long& window);

// The alert's exclamation mark: 10 × 30 pixels of X bitmap data, two bytes a row.
extern char exclam_bits[60];

// The alert box's "O K" button: a ButtonWidth × ButtonHeight child window that draws its face
// released or pressed and reacts to nothing by itself; the alert's loop calls it.
class ButtonWindow {
public:
    ButtonWindow() = default;
    ~ButtonWindow();
    ButtonWindow(const ButtonWindow&) = delete;
    ButtonWindow& operator=(const ButtonWindow&) = delete;

    // Creates and maps the button about centred across the parent, at three quarters of its
    // height, and draws it released. WindowOpen, or WindowFailure.
    int Open(const unsigned long& parent, int parentWidth, int parentHeight);
    void RefreshEvent();
    // Shows the face for the new state.
    void MouseClickEvent(const ButtonState& state);
    unsigned long GetWindow() const { return WindowId; }
    // Destroys the window if it is open; otherwise makes no request.
    void Close();
    // Takes the window as closed without a request: another client destroyed it.
    void Forget() { Status = WindowClosed; }

private:
    void DrawFace() const;

    int DeviceX = 0;
    int DeviceY = 0;
    int DeviceWidth = 0;
    int DeviceHeight = 0;
    int State = ButtonUp;
    unsigned long WindowId = 0;
    int Status = WindowClosed;
};

// A modal alert box: an exclamation icon, a one-line message and an "O K" button under a
// title. The constructor does all the work: it shows the box, grabs the pointer and waits
// until "O K" is pressed and released over it, the window manager closes the box or another
// client destroys it; then it calls the callback, if any. Other windows' events that arrive
// meanwhile are handled after.
class AlertWindow {
public:
    AlertWindow(const std::string& title, const std::string& message, void (*callback)());
    ~AlertWindow() = default;
    AlertWindow(const AlertWindow&) = delete;
    AlertWindow& operator=(const AlertWindow&) = delete;

    void AddMessageToList();
    // 1, or 0 when the font cannot be loaded.
    int SetLocationAndSize();
    // 1 when the alert was shown and has ended, 0 on failure.
    int Open();
    void RefreshEvent();
    void EventHandler();
    // Takes the alert's own events that are still queued once its windows are gone.
    void DropLeftoverEvents() const;
    // Follows one press on "O K": 0 when the alert has ended, 1 when it goes on.
    int ButtonPressed(int button);
    // True when the notification is about the alert box itself, which then ends; records
    // whether another client really destroyed it.
    bool EndsOnDestruction(const _XEvent& event);

private:
    int DeviceX = 0;
    int DeviceY = 0;
    int DeviceWidth = 0;
    int DeviceHeight = 0;
    std::string Title;
    std::string MessageText;
    unsigned long WindowId = 0;
    ButtonWindow OkayButton;
    GraphicManager Graphics;
    bool Destroyed = false;
};

#endif

// Declared once Xlib has been read, as it names the event only by a typedef: <quillby/xlib.h>
// reads this header again after Xlib, whichever came first.
#if defined(_X11_XLIB_H_) && !defined(QUILLBY_ALERT_XLIB_H)
#define QUILLBY_ALERT_XLIB_H
// 1 when the client message is the window manager's close request.
int IsWMCloseWindow(const XClientMessageEvent* event);
#endif
