// Top-level windows and the close protocol, shared by application windows and alert boxes;
// the alert box and its push button.
#include "Alert.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <vector>

#include "ButtonGraphic.h"
#include "EllipseGraphic.h"
#include "MessageGraphic.h"
#include "WindowManager.h"
#include "X11BitmapGraphic.h"

namespace {

// How long a new window may take to be exposed: a window that never becomes viewable (say,
// placed wholly off the screen) must not hang the program.
constexpr uint32_t FirstExposureWaitMilliseconds = 3000;

void WaitForFirstExposure(Window window) {
    const uint32_t started = GetMilliseconds();
    XEvent event;
    while (!XCheckWindowEvent(display, window, ExposureMask, &event)) {
        const uint32_t waited = GetMilliseconds() - started;
        if (waited >= FirstExposureWaitMilliseconds) {
            return;
        }
        WaitForConnection(static_cast<int>(FirstExposureWaitMilliseconds - waited));
    }
}

// X refuses a window of size 0.
int WindowSize(int pixels) {
    return std::clamp(pixels, 1, 32767);
}

} // namespace

int CreateWindow(unsigned long& window, const std::string& title, int x, int y, int width,
                 int height, const int& fixedSize) {
    x = WireCoordinate(x);
    y = WireCoordinate(y);
    width = WindowSize(width);
    height = WindowSize(height);
    window = XCreateSimpleWindow(
        display, RootWindow(display, ScreenNbr), x, y, static_cast<unsigned int>(width),
        static_cast<unsigned int>(height), 1, BlackPixel(display, ScreenNbr), ColorTable[White]);
    if (window == 0) {
        std::cerr << "Error opening window in function CreateWindow.\n";
        return 0;
    }
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    if (SetWindowHints(window, title, x, y, width, height, fixedSize) == 0) {
        std::cout << "Window hints were unacceptible\n";
        XDestroyWindow(display, window);
        return 0;
    }
    XMapRaised(display, window);
    WaitForFirstExposure(window);
    return 1;
}

int SetWindowHints(const unsigned long& window, const std::string& title, int x, int y, int width,
                   int height, const int& fixedSize) {
    std::vector<char> characters(title.begin(), title.end());
    characters.push_back('\0');
    char* names[1] = {characters.data()};

    XTextProperty windowName;
    if (XStringListToTextProperty(names, 1, &windowName) == 0) {
        std::cerr << "Memory allocation for the WindowName string failed in "
                  << "function SetWMHints.\n";
        return 0;
    }
    XTextProperty iconName;
    if (XStringListToTextProperty(names, 1, &iconName) == 0) {
        std::cerr << "Memory allocation for the IconName string failed in "
                  << "function SetWMHints.\n";
        XFree(windowName.value);
        return 0;
    }

    XSizeHints sizeHints = {};
    if (fixedSize != 0) {
        sizeHints.flags = PPosition | PSize | PMinSize | PMaxSize;
        sizeHints.min_width = sizeHints.max_width = width;
        sizeHints.min_height = sizeHints.max_height = height;
    } else {
        sizeHints.flags = PPosition | PSize | PMinSize;
        sizeHints.min_width = 120;
        sizeHints.min_height = 0;
    }
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = width;
    sizeHints.height = height;

    XWMHints windowManagerHints = {};
    windowManagerHints.flags = InputHint | StateHint;
    windowManagerHints.input = XTrue;
    windowManagerHints.initial_state = NormalState;

    XSetWMProperties(display, window, &windowName, &iconName, nullptr, 0, &sizeHints,
                     &windowManagerHints, nullptr);
    XFree(windowName.value);
    XFree(iconName.value);
    return 1;
}

void SetWMCloseWindow(const unsigned long& window) {
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", XFalse);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", XFalse);
    if (protocols != 0 && deleteWindow != 0) {
        XSetWMProtocols(display, window, &deleteWindow, 1);
    }
}

int IsWMCloseWindow(const XClientMessageEvent* event) {
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", XFalse);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", XFalse);
    return event->message_type == protocols &&
                   static_cast<Atom>(event->data.l[0]) == deleteWindow && event->format == 32
               ? 1
               : 0;
}

// The exclamation mark: rows top to bottom, leftmost pixel in the least significant bit. The
// top six bits of each row's second byte are padding, stored set.
char exclam_bits[60] = {
    '\x00', '\xFC', //  0 ..........
    '\x00', '\xFC', //  1 ..........
    '\xFE', '\xFD', //  2 .########.
    '\xFE', '\xFD', //  3 .########.
    '\xFE', '\xFD', //  4 .########.
    '\xFE', '\xFD', //  5 .########.
    '\xFE', '\xFD', //  6 .########.
    '\xFE', '\xFD', //  7 .########.
    '\xFE', '\xFD', //  8 .########.
    '\xFE', '\xFD', //  9 .########.
    '\xFE', '\xFD', // 10 .########.
    '\xFE', '\xFD', // 11 .########.
    '\xFE', '\xFD', // 12 .########.
    '\xFE', '\xFD', // 13 .########.
    '\xFE', '\xFD', // 14 .########.
    '\xFE', '\xFD', // 15 .########.
    '\xFE', '\xFD', // 16 .########.
    '\xFE', '\xFD', // 17 .########.
    '\xFE', '\xFD', // 18 .########.
    '\xFE', '\xFD', // 19 .########.
    '\x00', '\xFC', // 20 ..........
    '\x30', '\xFC', // 21 ....##....
    '\xFC', '\xFC', // 22 ..######..
    '\xFC', '\xFC', // 23 ..######..
    '\xFE', '\xFD', // 24 .########.
    '\xFE', '\xFD', // 25 .########.
    '\xFC', '\xFC', // 26 ..######..
    '\xFC', '\xFC', // 27 ..######..
    '\x30', '\xFC', // 28 ....##....
    '\x00', '\xFC', // 29 ..........
};

namespace {

const color ExclamationColor = Yellow;

} // namespace

ButtonWindow::~ButtonWindow() {
    if (Status == WindowOpen) {
        Close();
    }
}

int ButtonWindow::Open(const unsigned long& parent, int parentWidth, int parentHeight) {
    DeviceX = parentWidth / 2 - 37;
    DeviceY = (3 * parentHeight) / 4 - 17;
    DeviceWidth = 75;
    DeviceHeight = 35;
    WindowId = XCreateSimpleWindow(display, parent, DeviceX, DeviceY, 75, 35, 1,
                                   BlackPixel(display, ScreenNbr), ButtonColorTable[0]);
    if (WindowId == 0) {
        std::cout << "Error opening window in function ButtonAsWindow::Open.\n";
        Status = WindowFailure;
        return WindowFailure;
    }
    XMapWindow(display, WindowId);
    XSelectInput(display, WindowId,
                 ButtonPressMask | ButtonReleaseMask | ExposureMask | OwnerGrabButtonMask);
    State = ButtonUp;
    DrawFace();
    Status = WindowOpen;
    return WindowOpen;
}

void ButtonWindow::DrawFace() const {
    const bool pressed = State == ButtonDown;
    // Lit from the top left when released, from the bottom right when pressed; the label
    // moves with its frame's corner.
    ButtonGraphic face(ButtonMessage, pressed ? OkayDownPosition : OkayUpPosition,
                       Position(static_cast<float>(DeviceWidth), static_cast<float>(DeviceHeight)),
                       ButtonColorTable[pressed ? 2 : 1], ButtonColorTable[pressed ? 1 : 2],
                       WindowId);
}

void ButtonWindow::RefreshEvent() {
    DrawFace();
}

void ButtonWindow::MouseClickEvent(const ButtonState& state) {
    State = state == ButtonUp ? ButtonUp : ButtonDown;
    DrawFace();
}

void ButtonWindow::Close() {
    if (Status == WindowOpen) {
        XDestroyWindow(display, WindowId);
        Status = WindowClosed;
    }
}

AlertWindow::AlertWindow(const std::string& title, const std::string& message, void (*callback)())
    : Title(title), MessageText(message) {
    Graphics.InsertGraphic(new (std::nothrow) EllipseGraphic(ExclamationColor, UpperLeftExCircle,
                                                             LowerRightExCircle, 0));
    Graphics.AppendGraphic(new (std::nothrow) X11BitMapGraphic(
        exclam_bits, ExclamationColor, ExclamationPosition, ExclamationSize, 0));
    AddMessageToList();
    if (SetLocationAndSize() == 0) {
        Terminate();
        return;
    }
    if (Open() == 1 && callback != nullptr) {
        callback();
    }
}

void AlertWindow::AddMessageToList() {
    XFontStruct* font = nullptr;
    if (LoadFont(&font, WindowFont) == 0) {
        std::cout << "\n\nAlertWindow::AddMessageToList\n"
                  << "Unable to obtain to allocate memory to a font structure\n";
        Terminate();
        return;
    }
    const int textWidth = XTextWidth(font, MessageText.data(), TextLength(MessageText.size()));
    const int textHeight = font->ascent + font->descent;
    // The box is as large as the text, so the centred text begins at AlertTextPosition.
    const Position lowerRight = AlertTextPosition + Position(d_to_l(textWidth), d_to_l(textHeight));
    Graphics.AppendGraphic(
        new (std::nothrow) MessageGraphic(MessageText, White, AlertTextPosition, lowerRight, 0));
    XFreeFont(display, font);
}

int AlertWindow::SetLocationAndSize() {
    const unsigned int screenWidth = static_cast<unsigned int>(DisplayWidth(display, ScreenNbr));
    XFontStruct* font = nullptr;
    if (LoadFont(&font, WindowFont) == 0) {
        std::cout << "\n\nAlertWindow::SetLocationAndSize\n"
                  << "Unable to allocate memory to a font structure\n";
        return 0;
    }
    const int titleWidth = XTextWidth(font, Title.data(), TextLength(Title.size()));
    XFreeFont(display, font);

    DeviceWidth = 277;
    if (titleWidth > 190) {
        DeviceWidth = static_cast<unsigned int>(titleWidth) < screenWidth
                          ? titleWidth + 10
                          : static_cast<int>(screenWidth) - 20;
    }
    const int messageRight = Graphics.GetLowerRightOfFirstMessage().GetXCoordinate() + 15;
    const int screen = static_cast<int>(screenWidth);
    if (DeviceWidth < messageRight && messageRight < screen) {
        DeviceWidth = messageRight;
    } else if (messageRight > screen) {
        DeviceWidth = screen - 20;
    }
    DeviceX = DisplayWidth(display, ScreenNbr) / 2 - DeviceWidth / 2;
    DeviceY = DisplayHeight(display, ScreenNbr) / 2 - 63;
    DeviceHeight = 126;
    return 1;
}

int AlertWindow::Open() {
    if (CreateWindow(WindowId, Title, DeviceX, DeviceY, DeviceWidth, DeviceHeight, 0) == 0) {
        std::cout << "Unable to open the Alert box.\n";
        Terminate();
        return 0;
    }
    XSelectInput(display, WindowId, ButtonPressMask | ButtonReleaseMask | ExposureMask);
    SetWMCloseWindow(WindowId);
    if (OkayButton.Open(WindowId, DeviceWidth, DeviceHeight) != WindowOpen) {
        std::cout << "Error setting up the button in function "
                  << "AlertWindow::Open.\n";
        XDestroyWindow(display, WindowId);
        Terminate();
        return 0;
    }
    RefreshEvent();
    XGrabPointer(display, WindowId, XTrue, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, WindowId, XNone, CurrentTime);
    EventHandler();
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    return 1;
}

void AlertWindow::RefreshEvent() {
    GraphicNode* graphic = Graphics.First();
    for (int drawn = 0; graphic != nullptr && drawn < 3; ++drawn) {
        graphic->Draw(WindowId);
        graphic = Graphics.Next();
    }
}

void AlertWindow::EventHandler() {
    // Events of other windows wait until the alert has ended, in the order they came:
    // dropping them would lose repaints, new geometry and the close requests of Terminate().
    std::vector<XEvent> others;
    int running = 1;
    while (running != 0) {
        XEvent event;
        XNextEvent(display, &event);
        const unsigned long window = event.xany.window;
        const bool ours = window == WindowId || window == OkayButton.GetWindow();
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && window == WindowId) {
                RefreshEvent();
            } else if (event.xexpose.count == 0 && window == OkayButton.GetWindow()) {
                OkayButton.RefreshEvent();
            }
            break;
        case ClientMessage:
            if (IsWMCloseWindow(&event.xclient) == 1 && window == WindowId) {
                OkayButton.Close();
                XDestroyWindow(display, WindowId);
                running = 0;
            }
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        case ButtonPress:
            if (window == OkayButton.GetWindow()) {
                running = ButtonPressed(static_cast<int>(event.xbutton.button));
            }
            break;
        default:
            break;
        }
        if (!ours && event.type != MappingNotify) {
            others.push_back(event);
        }
    }
    for (auto event = others.rbegin(); event != others.rend(); ++event) {
        XPutBackEvent(display, &*event);
    }
}

int AlertWindow::ButtonPressed(int button) {
    OkayButton.MouseClickEvent(ButtonDown);
    XEvent event;
    do {
        while (XCheckTypedEvent(display, ButtonPress, &event)) {
        }
        XMaskEvent(display, ButtonReleaseMask, &event);
    } while (static_cast<int>(event.xbutton.button) != button);
    if (event.xbutton.window == OkayButton.GetWindow()) {
        OkayButton.Close();
        XDestroyWindow(display, WindowId);
        return 0;
    }
    OkayButton.MouseClickEvent(ButtonUp);
    return 1;
}
