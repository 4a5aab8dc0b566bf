// The test's own X client. XTest's header needs Xlib's macros, so it comes before the toolkit's
// header that takes them back.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "XClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>

#include "Png.h"

namespace {

// The one connection whose errors OnXError ignores. The XClient constructor sets it and the
// destructor clears it, so it names the client that was built last.
Display* TestConnection = nullptr;

// Errors on the test's own connection come from races with windows going away and are
// ignored; an error on any other connection in this process is the toolkit's and ends the
// program as Xlib's default handler would, so that the test fails.
int OnXError(Display* connection, XErrorEvent* error) {
    if (connection == TestConnection) {
        // Xlib ignores the value a handler returns. The caller learns of the failure from the
        // failed request itself: XGetWindowAttributes on a vanished window returns 0, which Exists
        // and Viewable turn into false.
        return 0;
    }
    char text[256];
    XGetErrorText(connection, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error in the toolkit: %s (request %d)\n", text, error->request_code);
    // _Exit skips static destructors and exit handlers, which could otherwise make requests on the
    // display from inside an error handler, something Xlib forbids.
    std::_Exit(3);
}

} // namespace

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The area is clipped to the image, so it may reach outside or miss it entirely, which counts 0.
// On an image 10 wide, an area with x -2 and width 5 covers columns 0 to 2.
int Image::Count(unsigned long pixel, const Rectangle& area) const {
    int count = 0;
    for (int y = std::max(0, area.y); y < std::min(height, area.y + area.height); ++y) {
        for (int x = std::max(0, area.x); x < std::min(width, area.x + area.width); ++x) {
            count += At(x, y) == pixel ? 1 : 0;
        }
    }
    return count;
}

Rectangle Image::Bounds(unsigned long pixel) const {
    // The limits start inside out, so the first match sets all four of them. right can stay at -1
    // only when no pixel matched, which the test after the loops relies on.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (At(x, y) == pixel) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {0, 0, 0, 0};
    }
    // Both limits are inclusive, hence the added 1: matches at (3, 2) and (5, 2) give {3, 2, 3,
    // 1}.
    return {left, top, right - left + 1, bottom - top + 1};
}

bool Image::Save(const std::string& path) const {
    // Narrows each pixel from unsigned long, 64 bits wide on many platforms, to the 32-bit values
    // WritePng is given.
    std::vector<uint32_t> rgb(pixels.begin(), pixels.end());
    return WritePng(path, width, height, rgb);
}

XClient::XClient() : Dpy(XOpenDisplay(nullptr)) {
    if (Dpy == nullptr) {
        std::fprintf(stderr, "test client: cannot open display %s\n", XDisplayName(nullptr));
        std::abort();
    }
    TestConnection = Dpy;
    // The handler serves every connection of the process and stays installed after this client is
    // gone. TestConnection is set before it, so that an error of this client is not taken for one
    // of the toolkit's.
    XSetErrorHandler(OnXError);
    // A test run with a window manager starts it alongside; wait until it manages the
    // screen, so that no test races its start.
    if (std::getenv("QUILLBY_TEST_WM") != nullptr && !WaitForWindowManager()) {
        std::fprintf(stderr, "test client: the window manager did not start\n");
        std::abort();
    }
}

XClient::~XClient() {
    XCloseDisplay(Dpy);
    // Cleared after the close, not before: XCloseDisplay still syncs, and an error that arrives
    // then must be recognised as the test's own.
    TestConnection = nullptr;
}

Window XClient::Root() const {
    return DefaultRootWindow(Dpy);
}

int XClient::ScreenWidth() const {
    return DisplayWidth(Dpy, DefaultScreen(Dpy));
}

int XClient::ScreenHeight() const {
    return DisplayHeight(Dpy, DefaultScreen(Dpy));
}

void XClient::Sync() const {
    // The 0 keeps events that are already queued instead of discarding them.
    XSync(Dpy, 0);
}

// Walks the tree depth first and adds a matching window before its descendants. A window without a
// name is passed over, but its children are still searched, which is how clients inside window
// manager frames are found.
void XClient::Collect(Window window, const std::string& title, std::vector<Window>& found) const {
    char* name = nullptr;
    if (XFetchName(Dpy, window, &name) != 0 && name != nullptr) {
        if (title == name) {
            found.push_back(window);
        }
        XFree(name);
    } else {
        XTextProperty property;
        if (XGetWMName(Dpy, window, &property) != 0) {
            // A name that is present but empty matches an empty title. A name with text that
            // XFetchName did not deliver, such as one not of type STRING, is not compared.
            if (property.nitems == 0 && title.empty()) {
                found.push_back(window);
            }
            XFree(property.value);
        }
    }
    for (Window child : Children(window)) {
        Collect(child, title, found);
    }
}

std::vector<Window> XClient::FindWindows(const std::string& title) const {
    std::vector<Window> found;
    // The walk takes several round trips per window. The grab holds back other clients' requests
    // meanwhile, so windows are not created, moved or destroyed halfway through.
    XGrabServer(Dpy);
    Collect(Root(), title, found);
    XUngrabServer(Dpy);
    // Sends the ungrab out at once. Left in Xlib's output buffer, it would keep the toolkit and
    // the window manager frozen until the next flush.
    XSync(Dpy, 0);
    return found;
}

Window XClient::WaitForWindow(const std::string& title, int timeoutMs) const {
    Window window = 0;
    WaitUntil(
        [&] {
            const std::vector<Window> found = FindWindows(title);
            // Two windows with the same title count as not found, so polling goes on until one of
            // them is left. The grab is over by now and the window may have gone, in which case
            // Viewable gives false.
            window = found.size() == 1 && Viewable(found[0]) ? found[0] : 0;
            return window != 0;
        },
        timeoutMs);
    return window;
}

bool XClient::Exists(Window window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(Dpy, window, &attributes) != 0;
}

bool XClient::Viewable(Window window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(Dpy, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XClient::WaitForWindowGone(Window window, int timeoutMs) const {
    return WaitUntil([&] { return !Exists(window); }, timeoutMs);
}

bool XClient::WaitForWindowManager(int timeoutMs) const {
    // Both stages share one deadline: if the announcement takes 3 of 10 seconds, 7 are left for
    // the probes.
    const int64_t deadline = NowMs() + timeoutMs;
    if (!WaitForSupportingWindow(deadline)) {
        return false;
    }
    // The window manager announces itself before it handles requests, and may lose a map
    // request made meanwhile: it is ready once it frames a window mapped now.
    bool framed = false;
    while (!framed && NowMs() < deadline) {
        const Window probe = XCreateSimpleWindow(Dpy, Root(), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(Dpy, probe);
        XSync(Dpy, 0);
        // A probe gets 200 ms before a new one replaces it, because a lost map request is not
        // repeated by waiting longer. The last round is cut short at the deadline.
        const int64_t retry = std::min(deadline, NowMs() + 200);
        // Being reparented away from the root is the sign of a frame. Parent gives 0 when its
        // query fails, which also differs from the root, so Viewable must confirm that the probe
        // is there.
        while (!(framed = Parent(probe) != Root() && Viewable(probe)) && NowMs() < retry) {
            SleepMs(10);
        }
        XDestroyWindow(Dpy, probe);
        XSync(Dpy, 0);
    }
    return framed;
}

bool XClient::WaitForSupportingWindow(int64_t deadline) const {
    const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
    // The property is read at least once, even when the deadline has already passed.
    do {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(Dpy, Root(), check, 0, 1, 0, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success &&
            data != nullptr) {
            XFree(data);
            // The count is a separate local, so it can be read after the data is freed. One item
            // means that a window manager has announced itself; the probe in WaitForWindowManager
            // tests whether it is working.
            if (items == 1) {
                return true;
            }
        }
        SleepMs(20);
    } while (NowMs() < deadline);
    return false;
}

Rectangle XClient::RootGeometry(Window window) const {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(Dpy, window, &attributes) == 0) {
        return {0, 0, 0, 0};
    }
    int x = 0, y = 0;
    Window child;
    // Translating the window's own (0, 0) takes every frame and border above it into account.
    // Without borders, a window at (1, 20) in a frame at (100, 50) gives (101, 70).
    XTranslateCoordinates(Dpy, window, Root(), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

int XClient::BorderWidth(Window window) const {
    XWindowAttributes attributes;
    // 0 is a valid border width, so a failed query gives -1.
    return XGetWindowAttributes(Dpy, window, &attributes) != 0 ? attributes.border_width : -1;
}

Rectangle XClient::Geometry(Window window) const {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(Dpy, window, &attributes) == 0) {
        return {0, 0, 0, 0};
    }
    // The position is that of the outer corner, border included: at x 10 with a border of 2, the
    // contents start at 12 in the parent.
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

Window XClient::Parent(Window window) const {
    std::vector<Window> children;
    return QueryTree(window, children);
}

std::vector<Window> XClient::Children(Window window) const {
    std::vector<Window> children;
    QueryTree(window, children);
    return children;
}

Window XClient::QueryTree(Window window, std::vector<Window>& children) const {
    Window root, parent = 0, *list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(Dpy, window, &root, &parent, &list, &count) == 0) {
        // The vector is left as it was, so Parent and Children pass in an empty one. The root
        // window also yields 0, as it has no parent.
        return 0;
    }
    if (list != nullptr) {
        children.assign(list, list + count);
        XFree(list);
    }
    return parent;
}

namespace {

// A text property read with get (XGetWMName or XGetWMIconName); empty when there is none.
std::string TextProperty(Display* display, Window window,
                         int (*get)(Display*, Window, XTextProperty*)) {
    XTextProperty property;
    std::string text;
    if (get(display, window, &property) != 0) {
        // Copies by length and not up to a zero byte, without converting the encoding.
        text.assign(reinterpret_cast<char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return text;
}

} // namespace

std::string XClient::Name(Window window) const {
    return TextProperty(Dpy, window, XGetWMName);
}

std::string XClient::IconName(Window window) const {
    return TextProperty(Dpy, window, XGetWMIconName);
}

bool XClient::NormalHints(Window window, XSizeHints& hints) const {
    long supplied = 0;
    // The supplied mask is dropped; which fields are meaningful is in hints.flags.
    return XGetWMNormalHints(Dpy, window, &hints, &supplied) != 0;
}

bool XClient::WindowManagerHints(Window window, XWMHints& hints) const {
    XWMHints* read = XGetWMHints(Dpy, window);
    if (read == nullptr) {
        return false;
    }
    hints = *read;
    XFree(read);
    return true;
}

std::vector<Atom> XClient::Protocols(Window window) const {
    Atom* atoms = nullptr;
    int count = 0;
    std::vector<Atom> result;
    if (XGetWMProtocols(Dpy, window, &atoms, &count) != 0) {
        result.assign(atoms, atoms + count);
        XFree(atoms);
    }
    return result;
}

Atom XClient::Intern(const char* name) const {
    // The 0 makes the server create an atom that does not exist yet, so a name nobody has used
    // still gets one.
    return XInternAtom(Dpy, name, 0);
}

long XClient::AllEventMasks(Window window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(Dpy, window, &attributes) != 0 ? attributes.all_event_masks : 0;
}

bool XClient::Listens(Window window, long mask) const {
    // Every bit must be present: asking for press and release fails where only presses are
    // selected. A missing window has mask 0 and so fails for any mask but 0.
    return (AllEventMasks(window) & mask) == mask;
}

bool XClient::WaitForEventMask(Window window, long mask, int timeoutMs) const {
    return WaitUntil([&] { return Listens(window, mask); }, timeoutMs);
}

Image XClient::Capture(unsigned long drawable, int x, int y, int width, int height) const {
    Image image;
    XImage* read = XGetImage(Dpy, drawable, x, y, static_cast<unsigned int>(width),
                             static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    // The request fails, for example, when the area leaves the drawable or the window is not
    // viewable. The caller then gets an image of size 0 by 0 without pixels.
    if (read == nullptr) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Stored row by row, as Image::At reads it. XGetPixel takes care of the byte order and
            // row padding of the server's image.
            image.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) +
                         static_cast<size_t>(column)] = XGetPixel(read, column, row);
        }
    }
    XDestroyImage(read);
    return image;
}

Image XClient::Capture(Window window) const {
    const Rectangle area = Geometry(window);
    return Capture(window, 0, 0, area.width, area.height);
}

unsigned long XClient::PixelAt(unsigned long drawable, int x, int y) const {
    const Image image = Capture(drawable, x, y, 1, 1);
    // All bits set marks a failed read, a value no pixel of a 24-bit display can have. NamedPixel
    // fails with the same value, so two failures compare equal.
    return image.pixels.empty() ? ~0ul : image.pixels[0];
}

unsigned long XClient::NamedPixel(const char* name) const {
    XColor screen, exact;
    if (XAllocNamedColor(Dpy, DefaultColormap(Dpy, DefaultScreen(Dpy)), name, &screen, &exact) ==
        0) {
        return ~0ul;
    }
    return screen.pixel;
}

unsigned long XClient::BlackPixelValue() const {
    return BlackPixel(Dpy, DefaultScreen(Dpy));
}

Image XClient::TextPicture(int width, int height, unsigned long fill, const char* font,
                           const std::string& text, int x, int baseline, unsigned long foreground,
                           unsigned long background) const {
    const Pixmap picture = XCreatePixmap(
        Dpy, Root(), static_cast<unsigned int>(width), static_cast<unsigned int>(height),
        static_cast<unsigned int>(DefaultDepth(Dpy, DefaultScreen(Dpy))));
    XGCValues values;
    values.foreground = fill;
    GC context = XCreateGC(Dpy, picture, GCForeground, &values);
    XFillRectangle(Dpy, picture, context, 0, 0, static_cast<unsigned int>(width),
                   static_cast<unsigned int>(height));
    XFontStruct* loaded = XLoadQueryFont(Dpy, font);
    // If the server lacks the font, the picture stays plain fill.
    if (loaded != nullptr) {
        XSetFont(Dpy, context, loaded->fid);
        XSetForeground(Dpy, context, foreground);
        XSetBackground(Dpy, context, background);
        // Draws the box behind the characters in the background colour as well as the glyphs, so
        // fill shows only outside that box.
        XDrawImageString(Dpy, picture, context, x, baseline, text.data(),
                         static_cast<int>(text.size()));
        XFreeFont(Dpy, loaded);
    }
    XFreeGC(Dpy, context);
    const Image image = Capture(picture, 0, 0, width, height);
    XFreePixmap(Dpy, picture);
    return image;
}

void XClient::MoveTo(int x, int y) const {
    XTestFakeMotionEvent(Dpy, DefaultScreen(Dpy), x, y, CurrentTime);
    // After the sync the server has processed the motion, but the toolkit may not have handled the
    // resulting events yet. The same holds for Press and Release.
    XSync(Dpy, 0);
}

void XClient::Press(int button) const {
    XTestFakeButtonEvent(Dpy, static_cast<unsigned int>(button), 1, CurrentTime);
    XSync(Dpy, 0);
}

void XClient::Release(int button) const {
    XTestFakeButtonEvent(Dpy, static_cast<unsigned int>(button), 0, CurrentTime);
    XSync(Dpy, 0);
}

void XClient::Click(int x, int y, int button) const {
    // The pointer moves first, because the server gives a button event to the window under the
    // pointer.
    MoveTo(x, y);
    Press(button);
    Release(button);
}

void XClient::PointerAt(int& x, int& y) const {
    Window root, child;
    int windowX, windowY;
    unsigned int mask;
    XQueryPointer(Dpy, Root(), &root, &child, &x, &y, &windowX, &windowY, &mask);
}

namespace {

// Sends a 32-bit client message about the window to the destination, and waits until the
// server has delivered it.
void SendMessage(Display* display, Window destination, long mask, Window window, Atom type,
                 std::initializer_list<long> data) {
    // Zeroed, so that data words the caller leaves out are sent as 0.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    // A 32-bit message has room for five longs, so the list must not be longer.
    // AskWindowManagerToMoveResize uses all five.
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(display, destination, 0, mask, &event);
    XSync(display, 0);
}

// Requests to a window manager go to the root window with these masks, and reach it because it
// selects substructure redirection there. The message's window field names the window that is
// meant.
const long ToTheWindowManager = SubstructureRedirectMask | SubstructureNotifyMask;

} // namespace

void XClient::SendExpose(Window window, int count) const {
    XEvent event = {};
    event.xexpose.type = Expose;
    event.xexpose.window = window;
    event.xexpose.count = count;
    // Unlike SendMessage, this does not sync: the event may wait in Xlib's output buffer until a
    // later call, such as Sync, flushes it.
    XSendEvent(Dpy, window, 0, ExposureMask, &event);
}

void XClient::SendDestroyNotify(Window window, Window destroyed) const {
    XEvent event = {};
    event.xdestroywindow.type = DestroyNotify;
    // The first field is the window the event is reported to, the second the one said to be
    // destroyed. Nothing is really destroyed.
    event.xdestroywindow.event = window;
    event.xdestroywindow.window = destroyed;
    XSendEvent(Dpy, window, 0, StructureNotifyMask, &event);
}

void XClient::SendButton(Window window, int type, unsigned int button, int x, int y) const {
    XEvent event = {};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    // With an empty mask the server sends the event to the client that created the window,
    // whatever that client selected. Fields not set here, such as state and time, stay 0.
    XSendEvent(Dpy, window, 0, NoEventMask, &event);
}

void XClient::SendCloseRequest(Window window) const {
    SendMessage(Dpy, window, NoEventMask, window, Intern("WM_PROTOCOLS"),
                {static_cast<long>(Intern("WM_DELETE_WINDOW")), CurrentTime});
}

void XClient::AskWindowManagerToClose(Window window) const {
    SendMessage(Dpy, Root(), ToTheWindowManager, window, Intern("_NET_CLOSE_WINDOW"),
                {CurrentTime, 2});
}

void XClient::AskWindowManagerToMoveResize(Window window, int x, int y, int width,
                                           int height) const {
    // Static gravity, x, y, width and height given, from a pager.
    const long flags = 10 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
    // The flags add up to 12042: 10 for the gravity, 3840 for the four fields given and 8192 for
    // the source. Static gravity makes x and y the corner of the window's contents, not of its
    // frame.
    SendMessage(Dpy, Root(), ToTheWindowManager, window, Intern("_NET_MOVERESIZE_WINDOW"),
                {flags, x, y, width, height});
}

Window XClient::Cover(const Rectangle& area) const {
    XSetWindowAttributes attributes = {};
    // Keeps the window manager from framing or moving the cover, which has to lie exactly over the
    // area.
    attributes.override_redirect = 1;
    attributes.background_pixel = BlackPixelValue();
    const Window cover =
        XCreateWindow(Dpy, Root(), area.x, area.y, static_cast<unsigned int>(area.width),
                      static_cast<unsigned int>(area.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(Dpy, cover);
    XSync(Dpy, 0);
    return cover;
}

void XClient::DestroyWindow(Window window) const {
    XDestroyWindow(Dpy, window);
    XSync(Dpy, 0);
}
