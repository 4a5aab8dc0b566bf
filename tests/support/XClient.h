// A second client of the test's X server: finds, inspects and drives the toolkit's windows
// as a user and a window manager would, and reads back what reached the server.
#ifndef QUILLBY_TESTS_XCLIENT_H
#define QUILLBY_TESTS_XCLIENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "X11.h"

struct Rectangle {
    int x;
    int y;
    int width;
    int height;
};

// Pixels read back from a drawable, as the server's pixel values.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    unsigned long At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // How many pixels inside the rectangle have this value.
    int Count(unsigned long pixel, const Rectangle& area) const;
    int Count(unsigned long pixel) const { return Count(pixel, {0, 0, width, height}); }
    // The smallest rectangle holding every pixel of this value; width 0 when there is none.
    Rectangle Bounds(unsigned long pixel) const;
    // Writes the image as PNG, mapping 24-bit TrueColor values directly.
    bool Save(const std::string& path) const;
};

class XClient {
public:
    // Connects to $DISPLAY; aborts the test program if that fails.
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    Display* Connection() const { return Dpy; }
    Window Root() const;
    int ScreenWidth() const;
    int ScreenHeight() const;
    void Sync() const;

    // The client windows (those with a WM_NAME) whose name is title, anywhere in the tree.
    std::vector<Window> FindWindows(const std::string& title) const;
    // Waits for exactly such a window to exist and be viewable; 0 after the timeout.
    Window WaitForWindow(const std::string& title, int timeoutMs = 5000) const;
    // Waits until the window no longer exists; false after the timeout.
    bool WaitForWindowGone(Window window, int timeoutMs = 5000) const;
    bool Exists(Window window) const;
    bool Viewable(Window window) const;
    // Waits until openbox (or any EWMH window manager) manages the screen.
    bool WaitForWindowManager(int timeoutMs = 10000) const;

    // Inner geometry in root coordinates, and the border width.
    Rectangle RootGeometry(Window window) const;
    int BorderWidth(Window window) const;
    // Geometry relative to the parent window.
    Rectangle Geometry(Window window) const;
    Window Parent(Window window) const;
    // The window's children, bottom-most first; none if it does not exist.
    std::vector<Window> Children(Window window) const;

    std::string Name(Window window) const;
    std::string IconName(Window window) const;
    bool NormalHints(Window window, XSizeHints& hints) const;
    bool WindowManagerHints(Window window, XWMHints& hints) const;
    std::vector<Atom> Protocols(Window window) const;
    Atom Intern(const char* name) const;
    // The union of what every client selects on the window.
    long AllEventMasks(Window window) const;
    // Whether every event of the mask is selected on the window, by one client or another.
    bool Listens(Window window, long mask) const;
    // Waits until some client listens for mask on the window: input sent before then is lost.
    bool WaitForEventMask(Window window, long mask, int timeoutMs = 5000) const;

    Image Capture(unsigned long drawable, int x, int y, int width, int height) const;
    Image Capture(Window window) const;
    unsigned long PixelAt(unsigned long drawable, int x, int y) const;
    // The pixel the server gives this colour name in the default colormap.
    unsigned long NamedPixel(const char* name) const;
    unsigned long BlackPixelValue() const;

    // Text drawn straight with Xlib on a width × height picture filled with fill: what a
    // correctly placed text must look like.
    Image TextPicture(int width, int height, unsigned long fill, const char* font,
                      const std::string& text, int x, int baseline, unsigned long foreground,
                      unsigned long background) const;

    // Pointer input, injected with XTest at root coordinates.
    void MoveTo(int x, int y) const;
    void Press(int button) const;
    void Release(int button) const;
    void Click(int x, int y, int button = 1) const;
    // Pointer position in root coordinates.
    void PointerAt(int& x, int& y) const;

    // Synthetic events sent to the window with XSendEvent, as another client may forge them.
    void SendExpose(Window window, int count) const;
    // A destroy notification reported to the window about another (or the same) window.
    void SendDestroyNotify(Window window, Window destroyed) const;
    // A button event of the given type at (x, y) in the window, with no event mask.
    void SendButton(Window window, int type, unsigned int button, int x, int y) const;
    // A WM_DELETE_WINDOW client message, sent exactly as a window manager sends it.
    void SendCloseRequest(Window window) const;
    // Asks the running window manager to close the window (_NET_CLOSE_WINDOW).
    void AskWindowManagerToClose(Window window) const;
    // Asks the running window manager to move and resize the window.
    void AskWindowManagerToMoveResize(Window window, int x, int y, int width, int height) const;

    // Maps a plain window of this client over the area, on top of everything; returns it.
    Window Cover(const Rectangle& area) const;
    void DestroyWindow(Window window) const;

private:
    void Collect(Window window, const std::string& title, std::vector<Window>& found) const;
    // XQueryTree with its list freed: the parent, 0 when the query fails, and the children.
    Window QueryTree(Window window, std::vector<Window>& children) const;
    bool WaitForSupportingWindow(int64_t deadline) const;
    Display* Dpy;
};

// Milliseconds on a monotonic clock, for bounded waits.
int64_t NowMs();
void SleepMs(int milliseconds);

// Polls the condition until it holds; false if it still does not once the timeout is over.
template <class Condition> bool WaitUntil(Condition condition, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    while (!condition()) {
        if (NowMs() >= deadline) {
            return false;
        }
        SleepMs(10);
    }
    return true;
}

#endif
