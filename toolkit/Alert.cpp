// The modal alert box: its icon and message, its size and place, and its own event loop.
#include "Private.h"

#include "Alert.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <new>
#include <vector>

#include "Connection.h"
#include "Dispatch.h"
#include "Watchdog.h"
#include "EllipseGraphic.h"
#include "Hints.h"
#include "MessageGraphic.h"
#include "Miscellaneous.h"
#include "Placement.h"
#include "TextLine.h"
#include "Wire.h"
#include "Wait.h"
#include "X11BitmapGraphic.h"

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

// The keys typed while the alert is up, for the window that had the keyboard before it.
std::vector<XEvent> KeptKeys;

// The window that gets the keys now: the focus, or, when the keyboard follows the pointer,
// the top-level window under it.
Window KeyboardWindow() {
    Window focus = XNone;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window root = RootWindow(display, ScreenNbr);
    if (focus != PointerRoot && focus != root) {
        return focus;
    }
    Window under = XNone;
    Window child = XNone;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int state = 0;
    if (XQueryPointer(display, root, &under, &child, &rootX, &rootY, &x, &y, &state) == 0) {
        return XNone;
    }
    return child;
}

// Gives the kept keys to the window among what is queued, in the order the server sent it
// all: an event's serial never goes down, so merging by serial puts each key after what came
// before it and before what came after.
void ReturnKeptKeys(Window target) {
    if (target == XNone || KeptKeys.empty()) {
        KeptKeys.clear();
        return;
    }
    for (XEvent& key : KeptKeys) {
        key.xkey.window = target;
        key.xkey.subwindow = XNone;
    }
    std::vector<XEvent> queued;
    while (XQLength(display) > 0) {
        queued.emplace_back();
        XNextEvent(display, &queued.back());
    }
    std::vector<XEvent> merged;
    merged.reserve(queued.size() + KeptKeys.size());
    std::merge(queued.begin(), queued.end(), KeptKeys.begin(), KeptKeys.end(),
               std::back_inserter(merged), [](const XEvent& left, const XEvent& right) {
                   return left.xany.serial < right.xany.serial;
               });
    for (auto event = merged.rbegin(); event != merged.rend(); ++event) {
        XPutBackEvent(display, &*event);
    }
    KeptKeys.clear();
}

// The widest a message may be drawn: from its place to the screen's edge. Text beyond it
// could not be seen, and X's 16-bit coordinates would wrap it round over the icon.
int RoomForMessage(int screenWidth) {
    return screenWidth - l_to_d(AlertTextPosition.GetXDistance());
}

} // namespace

AlertWindow::AlertWindow(const std::string& title, const std::string& message, void (*callback)())
    : Title(title), MessageText(message) {
    Graphics.InsertGraphic(new (std::nothrow) EllipseGraphic(ExclamationColor, UpperLeftExCircle,
                                                             LowerRightExCircle, 0));
    Graphics.AppendGraphic(new (std::nothrow) X11BitMapGraphic(
        exclam_bits, ExclamationColor, ExclamationPosition, ExclamationSize, 0));
    AddMessageToList();
    if (SetLocationAndSize() == 0) {
        GiveUp();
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
        GiveUp();
        return;
    }
    // A message wider than the screen is cut to the longest beginning that fits on it, never
    // inside a character. The trial cuts give no hints: the message's own measure does.
    const int room = RoomForMessage(DisplayWidth(display, ScreenNbr));
    const auto widthOf = [&](int bytes) {
        const QuietHints quiet;
        return TextLine(font, MessageText.data(), bytes, "AlertWindow").Width();
    };
    int fits = TextLength(MessageText.size());
    if (widthOf(fits) > room) {
        int low = 0;
        int high = fits;
        while (low < high) {
            const int middle = low + (high - low + 1) / 2;
            if (widthOf(middle) <= room) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        for (int back = 0;
             back < 3 && low > 0 &&
             (static_cast<unsigned char>(MessageText[static_cast<size_t>(low)]) & 0xC0) == 0x80;
             ++back) {
            --low;
        }
        MessageText.resize(static_cast<size_t>(low));
        fits = low;
    }
    const int textWidth = TextLine(font, MessageText.data(), fits, "AlertWindow").Width();
    const int textHeight = font->ascent + font->descent;
    // The box is as large as the text, so the centred text begins at AlertTextPosition.
    const Position lowerRight = AlertTextPosition + Position(d_to_l(textWidth), d_to_l(textHeight));
    Graphics.AppendGraphic(
        new (std::nothrow) MessageGraphic(MessageText, White, AlertTextPosition, lowerRight, 0));
    XFreeFont(display, font);
}

int AlertWindow::SetLocationAndSize() {
    XFontStruct* font = nullptr;
    if (LoadFont(&font, WindowFont) == 0) {
        std::cout << "\n\nAlertWindow::SetLocationAndSize\n"
                  << "Unable to allocate memory to a font structure\n";
        return 0;
    }
    const int titleWidth = TextLine(font, Title, "AlertWindow").Width();
    XFreeFont(display, font);

    const int screenWidth = DisplayWidth(display, ScreenNbr);
    DeviceWidth = AlertBoxWidth(titleWidth, Graphics.GetLowerRightOfFirstMessage().GetXCoordinate(),
                                screenWidth);
    const PixelPoint corner =
        AlertCorner(DeviceWidth, screenWidth, DisplayHeight(display, ScreenNbr));
    DeviceX = static_cast<int>(corner.X);
    DeviceY = static_cast<int>(corner.Y);
    DeviceHeight = AlertHeight;
    return 1;
}

int AlertWindow::Open() {
    // The windows behind the alert show what was drawn before it, while it waits for the user.
    ShowPendingDrawing();
    const Window keyboard = KeyboardWindow();
    // The title's text was hinted about when the alert measured it.
    const int created = [this] {
        const QuietHints quiet;
        return CreateWindow(WindowId, Title, DeviceX, DeviceY, DeviceWidth, DeviceHeight, 0);
    }();
    if (created == 0) {
        std::cout << "Unable to open the Alert box.\n";
        GiveUp();
        return 0;
    }
    // Structure notifications tell the alert when another client destroys its window. The keys
    // typed while it is up come to it, to be kept for the window that had the keyboard.
    // Where a window follows held keys, their releases are kept too, so that none stays down.
    XSelectInput(display, WindowId,
                 ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask |
                     KeyPressMask | (AnyWindowWatchesKeys() ? KeyReleaseMask : 0));
    SetWMCloseWindow(WindowId);
    if (OkayButton.Open(WindowId, DeviceWidth, DeviceHeight) != WindowOpen) {
        std::cout << "Error setting up the button in function "
                  << "AlertWindow::Open.\n";
        XDestroyWindow(display, WindowId);
        GiveUp();
        return 0;
    }
    RefreshEvent();
    XGrabPointer(display, WindowId, XTrue, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, WindowId, XNone, CurrentTime);
    EventHandler();
    if (Destroyed) {
        OkayButton.Forget();
    } else {
        OkayButton.Close();
        XDestroyWindow(display, WindowId);
    }
    XUngrabPointer(display, CurrentTime);
    DropLeftoverEvents();
    ReturnKeptKeys(WindowForKeysTypedInAlert(keyboard));
    return 1;
}

void AlertWindow::RefreshEvent() {
    // The message's text was hinted about when the alert measured it.
    const QuietHints quiet;
    GraphicNode* graphic = Graphics.First();
    for (int drawn = 0; graphic != nullptr && drawn < 3; ++drawn) {
        graphic->Draw(WindowId);
        graphic = Graphics.Next();
    }
}

namespace {

// The alert's share of Xlib's queue: the events of its box and of its button, or, while a
// press is followed, only their button events, close requests and destruction. Other windows'
// events stay queued, in their order, for after the alert.
struct AlertEvents {
    unsigned long Box;
    unsigned long Button;
    bool ButtonsOnly;
};

bool IsKey(const XEvent& event) {
    return event.type == KeyPress || event.type == KeyRelease;
}

XBool IsAlertEvent(Display*, XEvent* event, XPointer argument) {
    const AlertEvents& alert = *reinterpret_cast<const AlertEvents*>(argument);
    const unsigned long window = event->xany.window;
    if (window != alert.Box && window != alert.Button) {
        return XFalse;
    }
    return !alert.ButtonsOnly || event->type == ButtonPress || event->type == ButtonRelease ||
           event->type == ClientMessage || event->type == DestroyNotify || IsKey(*event);
}

// The window manager's close request for the alert box.
bool AsksToClose(const XEvent& event, unsigned long box) {
    return event.type == ClientMessage && event.xany.window == box &&
           IsWMCloseWindow(&event.xclient) == 1;
}

// The alert's next event; its keys are kept on the way.
XEvent NextAlertEvent(AlertEvents alert) {
    XEvent event;
    do {
        XIfEvent(display, &event, IsAlertEvent, reinterpret_cast<XPointer>(&alert));
        if (IsKey(event)) {
            KeptKeys.push_back(event);
        }
    } while (IsKey(event));
    return event;
}

} // namespace

void AlertWindow::DropLeftoverEvents() const {
    // Once the server has handled the destruction, nothing more comes for the alert's windows;
    // what came before it would stay queued, for windows that no longer exist.
    XSync(display, XFalse);
    AlertEvents ours{WindowId, OkayButton.GetWindow(), false};
    XEvent event;
    while (XCheckIfEvent(display, &event, IsAlertEvent, reinterpret_cast<XPointer>(&ours))) {
        if (IsKey(event)) {
            KeptKeys.push_back(event);
        }
    }
}

void AlertWindow::EventHandler() {
    const WaitingForTheUser waiting;
    const AlertEvents ours{WindowId, OkayButton.GetWindow(), false};
    int running = 1;
    while (running != 0) {
        const XEvent event = NextAlertEvent(ours);
        const unsigned long window = event.xany.window;
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && window == WindowId) {
                RefreshEvent();
            } else if (event.xexpose.count == 0 && window == OkayButton.GetWindow()) {
                OkayButton.RefreshEvent();
            }
            break;
        case ClientMessage:
            running = AsksToClose(event, WindowId) ? 0 : 1;
            break;
        case DestroyNotify:
            running = EndsOnDestruction(event) ? 0 : 1;
            break;
        case ButtonPress:
            if (window == OkayButton.GetWindow()) {
                running = ButtonPressed(static_cast<int>(event.xbutton.button));
            }
            break;
        default:
            break;
        }
    }
}

bool AlertWindow::EndsOnDestruction(const XEvent& event) {
    const XDestroyWindowEvent& destroyed = event.xdestroywindow;
    if (destroyed.window != WindowId) {
        return false;
    }
    Destroyed = !destroyed.send_event;
    return true;
}

namespace {

// A release ends the wait when it is of the pressed button, or when the pointer does not hold
// that button down at all: a press that was sent by another client, or of a button the
// pointer's state cannot show, must not leave the wait for a release that never comes.
bool EndsReleaseWait(const XButtonEvent& release, int pressed) {
    if (static_cast<int>(release.button) == pressed) {
        return true;
    }
    const bool shown = pressed >= 1 && pressed <= 5;
    return !shown || (release.state & (Button1Mask << (pressed - 1))) == 0;
}

} // namespace

int AlertWindow::ButtonPressed(int button) {
    OkayButton.MouseClickEvent(ButtonDown);
    // Further presses are dropped until the press ends; a close request or the alert's
    // destruction ends the alert meanwhile.
    const AlertEvents buttons{WindowId, OkayButton.GetWindow(), true};
    XEvent event;
    for (;;) {
        event = NextAlertEvent(buttons);
        if (event.type == ButtonRelease && EndsReleaseWait(event.xbutton, button)) {
            break;
        }
        if (AsksToClose(event, WindowId) ||
            (event.type == DestroyNotify && EndsOnDestruction(event))) {
            return 0;
        }
    }
    if (event.xbutton.window == OkayButton.GetWindow()) {
        return 0;
    }
    OkayButton.MouseClickEvent(ButtonUp);
    return 1;
}
