// What the window manager's unit keeps behind its public classes: the manager's flags and
// registry, and each window's X resources, geometry, callbacks, timer and held keys. Not
// installed.
#ifndef QUILLBY_WINDOWMANAGERSTATE_H
#define QUILLBY_WINDOWMANAGERSTATE_H

#include "X11.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Picture.h"
#include "WindowManager.h"

struct WindowManager::State {
    // What the one manager keeps, never destroyed.
    static State& Kept() { return WindowManager::Data; }

    // Milliseconds until the earliest active timer of a registered window is due, or -1
    // when no timer is active.
    long MillisecondsToNextTimer() const;

    int ColorsObtainedFlag = 1;
    int ApiMainCompleted = 0;
    int WindowCount = 0;
    DispatchListEntry* Head = nullptr;
    // The registered windows again, to tell in constant time whether one still is.
    std::unordered_set<SimpleWindow*> Registered;
    bool VanishedPending = false;
    // The windows that drew into their copies since the last show; some may have left.
    std::vector<SimpleWindow*> Drawn;
};

struct SimpleWindow::State {
    State(SimpleWindow& owner, const std::string& title, float width, float height,
          const Position& position);

    static State& Of(const SimpleWindow& window) { return *window.Data; }

    void PumpIfStarting() const;
    // Tells the window manager the fixed or least size asked for, if the window is open.
    void SendSizeLimits() const;
    // True while there is a live X window to make requests on.
    bool HasLiveWindow() const { return Status == WindowOpen && !WindowDestroyed && !PixmapLost; }
    void SelectButtonEvents() const;
    // The events the input callbacks (keys, drags, moves, the wheel, presses) and the watch
    // on held keys add to every selection; 0 when none is set.
    long InputMask() const;
    // Selects the window's input again with the input events as they now are.
    void SelectInput() const;
    // Sets an input callback: the window selects its input again if the events changed, lets
    // go of its held keys if it no longer watches them, and pumps (SimpleWindowInput.cpp).
    template <typename Callback> void SetInputCallback(Callback& slot, Callback callback);
    // Whether the window keeps track of the keys held in it.
    bool WatchesKeys() const { return KeyReleaseCallback != nullptr || KeysAsked; }
    // The drawing pattern: grow the backing pixmap to reach right and bottom (pixels, one past
    // the drawing's last), then draw on the pixmap with the kept context set to the two pixels
    // and a thin solid line, and mark the box from left and top as waiting to be shown. Once
    // the program has the window's identifier, or when the drawing reaches past a copy that
    // stopped at the screen's size, draw the same on the window first instead. Defined in
    // SimpleWindowDrawing.h.
    template <typename Draw>
    void OnWindowAndCopy(int left, int top, int right, int bottom, unsigned long foreground,
                         unsigned long background, Draw draw);
    // Copies the box waiting to be shown from the backing pixmap onto the window; true when
    // there was one.
    bool ShowDamage();
    // Makes the backing pixmap reach right and bottom, as far as the screen does: a larger
    // pixmap holding the old one's pixels, white elsewhere. Makes the first one at Open.
    void CoverInCopy(int right, int bottom);
    // Makes the backing pixmap cover the whole window and the pixel beyond each far edge.
    void CoverWindowInCopy();
    // What a shape is filled and outlined with (Shapes.cpp).
    struct ShapeLook;
    // The rectangle or ellipse in the box of the two corners.
    void DrawBoxShape(bool ellipse, const Position& upperLeft, const Position& lowerRight,
                      const ShapeLook& look);
    // The polygon of the first count corners (at least one), closed back to the first.
    void DrawPolygon(const Position* corners, int count, const ShapeLook& look);
    // Whether the window is live and the polygon's corners fit in one request (else a hint).
    bool PolygonFits(const char* operation, const Position* points, int count) const;
    // The shapes with an outline of their own, filled unless fill is null.
    void RenderBoxShape(bool ellipse, const Position& upperLeft, const Position& lowerRight,
                        const color* fill, const color& outline, float thickness);
    void RenderCorners(const Position* points, int count, const color* fill, const color& outline,
                       float thickness);
    void DrawText(const Position& centre, const char* text, size_t length, const color& foreground,
                  const color& background);
    // Text in the window's style, centred on the place or from its corner, on a block of the
    // background colour unless that is null (TextStyles.cpp).
    void DrawStyledText(const Position& place, const std::string& text, const color& foreground,
                        const color* background, bool atCorner, const char* operation);
    // Draws the loaded picture turned by degrees clockwise and flipped, its centre at the pixel
    // (PictureTurning.cpp).
    void DrawPictureTurned(const Picture::Pixels& pixels, int centreX, int centreY, float degrees,
                           bool mirrored, bool upsideDown);
    // Draws the loaded picture scaled to the box of pixels, on the window and into its copy.
    void DrawPictureBox(const Picture::Pixels& pixels, int x, int y, unsigned int width,
                        unsigned int height);
    // Hints that the operation is drawing on a window that was never opened.
    void HintIfNeverOpened(const char* operation) const;
    // Where the window's outer corner is on the screen, in pixels.
    GraphicPosition PlaceOnScreen() const;

    // A key held in the window: its keycode, and the names it answers to, the one its press
    // reported (empty for a modifier) first.
    struct HeldKey {
        unsigned int Keycode;
        std::vector<std::string> Names;
    };

    // The window this is the state of.
    SimpleWindow* const Owner;
    unsigned long WindowId = 0;
    unsigned long BackingPixmap = 0;
    // The backing pixmap's size: the window's at Open, growing as drawings and the window do.
    int CopyWidth = 0;
    int CopyHeight = 0;
    std::string Title;
    int Status = WindowClosed;
    int (*RefreshCallback)() = nullptr;
    int (*QuitCallback)() = nullptr;
    int (*TimerCallback)() = nullptr;
    int (*MouseClickCallback)(const Position&) = nullptr;
    int (*KeyCallback)(const std::string&) = nullptr;
    int (*MouseDragCallback)(const Position&) = nullptr;
    int (*KeyReleaseCallback)(const std::string&) = nullptr;
    int (*MouseMoveCallback)(const Position&) = nullptr;
    int (*MouseWheelCallback)(int) = nullptr;
    int (*MousePressCallback)(const Position&) = nullptr;
    // Set by the first IsKeyDown, so that the window watches its keys from then on.
    bool KeysAsked = false;
    std::vector<HeldKey> HeldKeys;
    int TimerActive = 0;
    int TimerInterval = 0;
    uint32_t LastTimerTick = 0;
    int DeviceX = 0;
    int DeviceY = 0;
    int DeviceWidth = 0;
    int DeviceHeight = 0;
    float LogicalX;
    float LogicalY;
    float LogicalWidth;
    float LogicalHeight;
    // Set when the server reports the X window destroyed by someone else, so that closing
    // it makes no request on a window that no longer exists.
    bool WindowDestroyed = false;
    // Set by SetMouseClickCallback, so that each Open selects button events again.
    bool WantsButtonEvents = false;
    // Set when the window first opens.
    bool WasOpened = false;
    // Set when another client freed the backing pixmap: closing it makes no request on it.
    bool PixmapLost = false;
    // The box of the copy, in pixels (right and bottom one past), that the window does not
    // show yet; empty when right is not beyond left.
    int DamageLeft = 0;
    int DamageTop = 0;
    int DamageRight = 0;
    int DamageBottom = 0;
    // Set once the program has the window's X identifier and may draw on the window itself.
    bool DrawsOnWindow = false;
    // Set once the window has been reparented: the stored place is then relative to a frame,
    // or stale, and the place on the screen is asked of the server.
    bool Reparented = false;
    // The size of later text in centimetres (0: WindowFont), and whether it is bold.
    float TextSize = 0.0f;
    bool TextBold = false;
};

namespace quillby {

using ManagerState = WindowManager::State;
using WindowState = SimpleWindow::State;

} // namespace quillby

#endif
