// The display connection, the registry of open windows and its event dispatch, the main loop,
// and SimpleWindow, the application's top-level window. See README.md in this folder.
#ifndef QUILLBY_WINDOWMANAGER_H
#define QUILLBY_WINDOWMANAGER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "Constants.h"
#include "GraphicPosition.h"
#include "Miscellaneous.h"
#include "position.h"
#include "XForward.h"

class Picture;
class SimpleWindow;

// Defined by the application; main calls it once, before the event loop.
int ApiMain();

// 1 to dispatch the event to the window, 0 to drop it.
int FilterEvent(_XEvent* event, const SimpleWindow* window);

// Asks every registered window to close; the event loop then closes them one by one.
void Terminate();

// Posts a synthetic exposure (count 0) to the window.
void SendExposeEvent(const unsigned long& window);

// Picks events off Xlib's queue, as XCheckIfEvent takes it.
// Xlib's Bool is an int and its XPointer a char*.
using EventPredicate = int (*)(_XDisplay*, _XEvent*, char*);

class DispatchListEntry {
public:
    DispatchListEntry(SimpleWindow* window, DispatchListEntry* next) : Window(window), Next(next) {}
    SimpleWindow* Window;
    DispatchListEntry* Next;
};

class WindowManager {
public:
    // Opens the display named by the environment (or exits with status 1), derives the
    // scale and allocates the colours.
    WindowManager();
    // Closes the windows still registered, with a warning, then the display.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // 1 on success; 0 at the first colour that has neither of its names.
    int InitializeColors(const char** names, const char** secondNames, unsigned long* pixels,
                         int count);
    int ColorsObtained() const;

    // Adds the window in front: the registry lists the most recent first.
    int Register(SimpleWindow* window);
    // Removes the first entry with this X window; 0 if there was none.
    int Unregister(const unsigned long& id);
    SimpleWindow* GetWindow(const unsigned long& id) const;
    SimpleWindow* GetWindow(const _XEvent& event) const;
    // The window's X identifier, without consulting the registry; 0 for null. The program may
    // now draw on the window itself: what the window drew is shown first, and its drawing
    // goes onto the window at once from then on, until it is closed, so both keep their order.
    unsigned long GetWindow(const SimpleWindow* window) const;
    int Empty() const;
    // Whether the window is in the registry, in constant time: after a callback, which may
    // have closed or deleted its window, the toolkit touches the window only if it is.
    bool IsRegistered(const SimpleWindow* window) const;
    void DescribeContents() const;

    void ApiMainIsCompleted();
    int IsApiMainCompleted() const;

    // Shows what was drawn, then dispatches pending structure notifications and client
    // messages and polls the timers. Never blocks, and does nothing but flush when called from
    // inside itself.
    void CheckEvents();
    // Takes the first queued event the predicate matches and runs it through lookup, filter
    // and dispatch, storing the dispatch result when a window took it. False when none matched.
    bool DispatchNext(EventPredicate matches, int& result);
    void CheckTimers();
    // Shows on each window what was drawn into its backing copy since the last show, with one
    // copy a window; true when anything was shown. The loops call it whenever they hand control
    // back: after each dispatch, at each pump and before every wait.
    bool ShowDrawing();
    // Returns 0 when the registry has become empty, 1 when handled, 2 when not handled.
    int DispatchMessage(_XEvent& event, SimpleWindow* window);
    // Runs the window's quit event and closes it; returns as DispatchMessage does.
    int CloseAWindow(SimpleWindow* window);
    // 0, after calling ApiEnd, when no window is left; else 1.
    int CheckTermination();
    void Terminate();

    // Blocks until the display connection has input or the next active timer is due,
    // whichever is first; returns at once when a timer is already due.
    void WaitForEventOrTimer() const;

    // For the protocol error handler: marks the registered window whose X window or backing
    // pixmap is this resource as vanished, to be closed by CloseVanishedWindows. False when no
    // registered window has it.
    bool MarkVanished(unsigned long resource);
    // Whether a registered window follows the keys held in it.
    bool WatchesKeys() const;
    // The X window of the opener if it is registered, else that of the window registered
    // first; 0 when there is none.
    unsigned long OpenerOrFirstWindow(const SimpleWindow* opener) const;
    // Closes, through CloseAWindow, the windows whose resources another client destroyed;
    // stores the result of the last close.
    void CloseVanishedWindows(int& result);

    // What the manager keeps: its flags, the registry and the windows waiting to be shown.
    // Defined in the toolkit only.
    struct State;

private:
    // There is one manager. What it keeps is never destroyed, so that a window closed after
    // the manager has gone, by a global object's destructor, finds an empty registry.
    static State& Data;
};

extern WindowManager& WinManager;

class SimpleWindow {
public:
    // Records title, size and position in centimetres; touches no X resource. A null title
    // is taken as an empty one.
    SimpleWindow(const char* title, float width, float height, const Position& position);
    SimpleWindow(const std::string& title, float width, float height, const Position& position);
    // Virtual, so that a window of a derived class may be deleted through a SimpleWindow*.
    virtual ~SimpleWindow();
    // Windows are not copied: the copy is a closed window with no title, and an alert says
    // so and then asks every window to close.
    SimpleWindow(const SimpleWindow& other);
    // Assigns nothing: shows an alert, then returns a copy, which shows the copy's alert.
    SimpleWindow operator=(const SimpleWindow& other);

    // Creates, registers and maps the X window and its backing pixmap; returns the status.
    // Only a closed window is opened; any other status is returned unchanged.
    int Open();
    // Unregisters and destroys the window: WindowClosed, or WindowFailure when the window
    // was not registered. WindowClosed too when the pump, run on the way, closed it.
    int Close();
    int GetStatus() const;

    void SetMouseClickCallback(int (*const& callback)(const Position&));
    void SetTimerCallback(int (*const& callback)());
    void SetQuitCallback(int (*const& callback)());
    void SetRefreshCallback(int (*const& callback)());
    // Called for each key pressed in the window, auto-repeat included: a key that types one
    // printable character reports it, in UTF-8 ("a", "A", "7", " ", "é", "ж"), any other key
    // its X keysym name ("Left", "Return", "F1"); a modifier key alone reports nothing. Null
    // clears it.
    void SetKeyCallback(int (*callback)(const std::string& key));
    // Called as the pointer moves with a mouse button held, after a press in the window, with
    // its place in centimetres from the window's upper-left corner. Motion is compressed: a
    // slow callback sees the latest place. Null clears it.
    void SetMouseDragCallback(int (*callback)(const Position& position));
    // Called once when a key is let go in the window, with the name its press reported; a
    // held key's auto-repeat repeats presses only. A key pressed elsewhere and let go here
    // reports nothing. Null clears it.
    void SetKeyReleaseCallback(int (*callback)(const std::string& key));
    // True while the key is held in the window, named as its press reports it ("a", "Left")
    // or by its keysym name ("space", "Shift_L"). The window watches the keys from the first
    // call on (or once a key release callback is set); every key counts as let go when the
    // window loses the keyboard or closes.
    bool IsKeyDown(const std::string& key) const;
    // Called as the pointer moves in the window with no button held, with its place in
    // centimetres; compressed as drags are. Null clears it.
    void SetMouseMoveCallback(int (*callback)(const Position& position));
    // Called with +1 for each step of the wheel away from the user, -1 for each towards;
    // while it is set the wheel's steps are not clicks. Null clears it.
    void SetMouseWheelCallback(int (*callback)(int steps));
    // Called when a mouse button goes down in the window; the click stays on the release.
    // Null clears it.
    void SetMousePressCallback(int (*callback)(const Position& position));
    // Inside a click, press or drag callback, the button concerned: 1 left, 2 middle, 3
    // right; 0 anywhere else.
    int GetMouseButton() const;
    // Inside a key callback, true when the press is an auto-repeat of a key held down, false
    // for its first press; false anywhere else. The window watches its keys from the first
    // call on, as IsKeyDown makes it.
    bool IsKeyRepeat() const;
    // Called when the window's size changes, the user's resizing or the window manager's,
    // with the new width and height in centimetres, once the repaint that the change brings has
    // been done; a quick run of changes gives one call with the latest size. Null clears it.
    void SetResizeCallback(int (*callback)(float width, float height));
    // Asks the window manager to keep the window at the size it has (true), or to let the user
    // resize it again (false).
    void SetFixedSize(bool fixed);
    // Asks the window manager to let the window be made no smaller than this, in centimetres;
    // 0 for either leaves that side free.
    void SetLeastSize(float width, float height);
    // Arms the timer; the first period starts now. Returns 1.
    int StartTimer(int milliseconds);
    void StopTimer();
    // Calls the callback every so many milliseconds, a fraction too (1000.0 / 60 gives 60 calls
    // a second on average), until StopTimer(number) or the window closes; returns the timer's
    // number. The callback is a function or a lambda; any number of timers may run, beside
    // StartTimer's. Made before the window opens, a timer starts counting when it opens. A
    // number that is negative or not finite makes no timer, with a hint, and returns 0.
    int Every(double milliseconds, std::function<void()> callback);
    // Calls the callback once, so many milliseconds from now; returns the timer's number.
    int After(double milliseconds, std::function<void()> callback);
    // Stops this window's timer of that number, from inside its own callback too; a timer that
    // has ended, or is another window's, is left as it is.
    void StopTimer(int number);

    // The place on the screen, asked of the server when the window manager has reparented
    // the window.
    float GetXPosition() const;
    float GetYPosition() const;
    float GetWidth() const;
    float GetHeight() const;
    Position GetPosition() const;
    // The centre in window coordinates.
    Position GetCenter() const;

    // Shows a modal alert with the text under this window's title; the window need not be
    // open.
    void Message(const std::string& text);

    // Drawing into the backing copy, shown on the window when the toolkit hands control back
    // (at the end of the callback, at the pump while ApiMain runs); then a pump. Positions
    // are centimetres from the window's upper-left corner; a shape with border false is
    // outlined in its own colour. Nothing is drawn on a window that is not open.
    void RenderRectangle(const Position& upperLeft, const Position& lowerRight, const color& fill,
                         bool border);
    // The ellipse inscribed in the box of the two corners.
    void RenderEllipse(const Position& upperLeft, const Position& lowerRight, const color& fill,
                       bool border);
    // The polygon of the first count points, closed back to the first one; a count beyond
    // the vector's size uses the points it holds.
    void RenderPolygon(const std::vector<Position>& points, int count, const color& fill,
                       bool border);
    void RenderPolygon(const Position* points, int count, const color& fill, bool border);
    // A thickness below one pixel gives X's thin line.
    void RenderLine(const Position& start, const Position& end, const color& colour,
                    float thickness);
    // Fills the area with white, outline included; pumps twice while ApiMain runs.
    void Erase(const Position& upperLeft, float width, float height);
    // The same shapes filled in one colour and outlined in another, the outline thickness
    // centimetres wide, centred on the shape's edge (below one pixel: one pixel). Colours may
    // be any: the eight, Rgb(...) or NamedColor(...).
    void RenderRectangle(const Position& upperLeft, const Position& lowerRight, const color& fill,
                         const color& outline, float thickness);
    void RenderEllipse(const Position& upperLeft, const Position& lowerRight, const color& fill,
                       const color& outline, float thickness);
    void RenderPolygon(const std::vector<Position>& points, int count, const color& fill,
                       const color& outline, float thickness);
    void RenderPolygon(const Position* points, int count, const color& fill, const color& outline,
                       float thickness);
    // Only the outline, leaving what lies inside as it was.
    void RenderRectangleOutline(const Position& upperLeft, const Position& lowerRight,
                                const color& outline, float thickness);
    void RenderEllipseOutline(const Position& upperLeft, const Position& lowerRight,
                              const color& outline, float thickness);
    void RenderPolygonOutline(const std::vector<Position>& points, int count, const color& outline,
                              float thickness);
    void RenderPolygonOutline(const Position* points, int count, const color& outline,
                              float thickness);
    // Fills the whole window, and all its backing copy holds, with the colour.
    void Clear(const color& colour = White);
    // Copies size (x: width, y: height) of the pixmap, which must have the window's depth,
    // from its origin to the corner.
    void DrawBitMap(const unsigned long& pixmap, const Position& upperLeft, const Position& size);
    // The picture at its natural size, its upper-left corner at the position; transparent
    // and half-transparent pixels are blended over what the window shows there. A picture
    // that did not load draws nothing.
    void DrawPicture(const Picture& picture, const Position& upperLeft);
    // The picture stretched or shrunk to fill the box of the two corners, each pixel of the
    // box taking the picture's nearest pixel.
    void DrawPicture(const Picture& picture, const Position& upperLeft, const Position& lowerRight);
    // Writes what the window shows, as its backing copy holds it, into a PNG file; false,
    // with a hint, when the window is not open or the file cannot be written.
    bool SavePicture(const std::string& fileName) const;

    // One line of UTF-8 text in WindowFont on a block of the background colour, centred
    // horizontally on the middle of the box (or on the point) by its drawn width, with its
    // baseline half the font's height below it. Characters the font lacks come from the other
    // installed fixed fonts, or show as a hollow box; bytes that are not UTF-8 as U+FFFD. The
    // character forms stop at the first zero byte and draw a null pointer as empty text; the
    // string forms draw every byte, zero bytes too.
    void RenderText(const Position& upperLeft, const Position& lowerRight, const char* text,
                    const color& foreground, const color& background);
    void RenderText(const Position& upperLeft, const Position& lowerRight, const std::string& text,
                    const color& foreground, const color& background);
    void RenderText(Position centre, const char* text, const color& foreground,
                    const color& background);
    void RenderText(Position centre, const std::string& text, const color& foreground,
                    const color& background);

    // Text with no background block: only the characters are drawn, centred as above.
    void RenderText(Position centre, const std::string& text, const color& foreground);
    void RenderText(const Position& upperLeft, const Position& lowerRight, const std::string& text,
                    const color& foreground);
    // Text whose block's upper-left corner is at the position, each line starting there; on a
    // block of the background colour, or with no block.
    void RenderTextAt(const Position& upperLeft, const std::string& text, const color& foreground,
                      const color& background);
    void RenderTextAt(const Position& upperLeft, const std::string& text, const color& foreground);
    // The size of this window's later text, in centimetres (the font's size: a capital letter
    // is about seven tenths of it), from DejaVu Sans and, for Chinese, Japanese and Korean, the
    // CJK fonts installed; "\n" starts a new line. 0, the start, gives WindowFont's 9x15 text
    // in one line, exactly as ever. A size beyond 20 cm is taken as 20, with a hint.
    void SetTextSize(float centimetres);
    // Bold for this window's later text (at size 0, WindowFont's bold form, 9x15bold).
    void SetTextBold(bool bold);
    float GetTextSize() const;
    bool IsTextBold() const;

    // The picture turned about its centre, which lands on the position, by degrees clockwise
    // as seen on the screen; what it leaves uncovered of its box shows what was there.
    void DrawPictureRotated(const Picture& picture, const Position& centre, float degrees);
    // The picture at its natural size, its upper-left corner at the position, mirrored (left
    // and right swapped) and or upside down (top and bottom swapped).
    void DrawPictureFlipped(const Picture& picture, const Position& upperLeft, bool mirrored,
                            bool upsideDown);

    // The screen's size in centimetres, at the toolkit's scale: to place a window in the middle
    // of the screen, say. 0 before the display is open.
    float GetScreenWidth() const;
    float GetScreenHeight() const;
    // Where the mouse pointer is now, in centimetres from the window's upper-left corner (off
    // the window too); (0, 0), with a hint, when the window is not open.
    Position GetMousePosition() const;

    virtual int QuitEvent();
    virtual int RefreshEvent();
    virtual int TimerEvent();
    virtual int MouseClickEvent(const Position& position);
    virtual int KeyEvent(const std::string& key);
    virtual int MouseDragEvent(const Position& position);
    virtual int KeyReleaseEvent(const std::string& key);
    virtual int MouseMoveEvent(const Position& position);
    virtual int MouseWheelEvent(int steps);
    virtual int MousePressEvent(const Position& position);
    // Records the geometry that the server reports; draws nothing.
    void ConfigureEvent(const _XEvent& event);
    // Fires the timer when its period has run out; the next period starts after the tick.
    void CheckTimer();

    // What the toolkit keeps of the window: its X window and backing copy, its geometry,
    // callbacks and timer, the keys held in it and the box waiting to be shown. Defined in the
    // toolkit only.
    struct State;

private:
    const std::unique_ptr<State> Data;
};

#endif
