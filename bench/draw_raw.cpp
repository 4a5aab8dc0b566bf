// Drawing benchmark, raw Xlib side: the same pixels as the toolkit's primitives, drawn with
// graphics contexts and the font made once. BENCH_RAW says where and how: "copy" (the
// default) draws on the window and again on a window-sized pixmap, as the toolkit keeps its
// backing copy; "flush" does the same and flushes after each call, as the toolkit's pump does;
// "window" draws on the window only. Prints "primitive calls/s" lines.
#include <X11/Xlib.h>

#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "Bench.h"
#include "RawXlib.h"

namespace {

Window window;
Pixmap pixmap;
GC windowContext;
GC pixmapContext;
XFontStruct* font;
bool flush;
bool onPixmap;
unsigned long black, white, red, green, blue;

XPoint Point(const Centimetres& point) {
    return XPoint{static_cast<short>(Pixels(point.X)), static_cast<short>(Pixels(point.Y))};
}

GC Context(Drawable drawable, unsigned long foreground, unsigned long background) {
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    return XCreateGC(display, drawable, GCForeground | GCBackground, &values);
}

// Sets the colours on the kept context of the window, and of the pixmap unless in "window",
// and draws with each.
template <typename Draw>
void OnWindowAndPixmap(unsigned long foreground, unsigned long background, Draw draw) {
    for (const auto& [drawable, context] :
         {std::pair{window, windowContext}, std::pair{pixmap, pixmapContext}}) {
        XSetForeground(display, context, foreground);
        XSetBackground(display, context, background);
        draw(drawable, context);
        if (!onPixmap) {
            break;
        }
    }
    if (flush) {
        XFlush(display);
    }
}

// The kept context is set for a black outline one pixel wide, whatever it drew last.
void Outline(GC context) {
    XSetForeground(display, context, black);
    XSetLineAttributes(display, context, 0, LineSolid, CapButt, JoinMiter);
}

void DrawRectangle() {
    const XPoint from = Point(BoxFrom);
    const XPoint to = Point(BoxTo);
    OnWindowAndPixmap(blue, white, [&](Drawable drawable, GC context) {
        XFillRectangle(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y);
        Outline(context);
        XDrawRectangle(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y);
    });
}

void DrawEllipse() {
    const XPoint from = Point(BoxFrom);
    const XPoint to = Point(BoxTo);
    OnWindowAndPixmap(blue, white, [&](Drawable drawable, GC context) {
        XFillArc(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y, 0,
                 360 * 64);
        Outline(context);
        XDrawArc(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y, 0,
                 360 * 64);
    });
}

void DrawLine() {
    const XPoint start = Point(LineFrom);
    const XPoint end = Point(LineTo);
    OnWindowAndPixmap(red, red, [&](Drawable drawable, GC context) {
        XSetLineAttributes(display, context, Pixels(LineThickness), LineDoubleDash, CapRound,
                           JoinRound);
        XDrawLine(display, drawable, context, start.x, start.y, end.x, end.y);
    });
}

void DrawPolygon() {
    // Closed back to the first point, as the toolkit sends it.
    XPoint star[StarCount + 1];
    for (int i = 0; i < StarCount; ++i) {
        star[i] = Point(Star[i]);
    }
    star[StarCount] = star[0];
    OnWindowAndPixmap(green, white, [&](Drawable drawable, GC context) {
        XFillPolygon(display, drawable, context, star, StarCount + 1, Complex, CoordModeOrigin);
        Outline(context);
        XDrawLines(display, drawable, context, star, StarCount + 1, CoordModeOrigin);
    });
}

void DrawText() {
    const int length = static_cast<int>(std::strlen(Text));
    const XPoint origin = TextOrigin(font);
    OnWindowAndPixmap(black, white, [&](Drawable drawable, GC context) {
        XSetFont(display, context, font->fid);
        XDrawImageString(display, drawable, context, origin.x, origin.y, Text, length);
    });
}

void Sync() {
    XSync(display, False);
}

} // namespace

int main() {
    if (!OpenDisplay()) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    black = Colour("black");
    white = Colour("white");
    red = Colour("red1");
    green = Colour("green1");
    blue = Colour("blue1");

    const Window root = RootWindow(display, screen);
    window = XCreateSimpleWindow(display, root, Pixels(CanvasCorner.X), Pixels(CanvasCorner.Y),
                                 Pixels(CanvasWidth), Pixels(CanvasHeight), 0, black, white);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    XWindowEvent(display, window, ExposureMask, &event);
    const char* mode = std::getenv("BENCH_RAW");
    const std::string how = mode != nullptr ? mode : "copy";
    flush = how == "flush";
    onPixmap = how != "window";
    const unsigned int width = Pixels(CanvasWidth);
    const unsigned int height = Pixels(CanvasHeight);
    pixmap = XCreatePixmap(display, root, width, height, DefaultDepth(display, screen));
    windowContext = Context(window, black, white);
    pixmapContext = Context(pixmap, white, white);
    XFillRectangle(display, pixmap, pixmapContext, 0, 0, width, height);
    font = XLoadQueryFont(display, "9x15");

    Measure("RenderRectangle", DrawRectangle, Sync);
    Measure("RenderEllipse", DrawEllipse, Sync);
    Measure("RenderLine", DrawLine, Sync);
    Measure("RenderPolygon", DrawPolygon, Sync);
    Measure("RenderText (box)", DrawText, Sync);
    XCloseDisplay(display);
    return 0;
}
