// Drawing benchmark, raw Xlib side: the same pixels as the toolkit's primitives, drawn the way
// the toolkit draws them (on the window, then on a screen-sized pixmap, each with a graphics
// context made and freed for it; text loads and frees its font per call). Prints
// "primitive calls/s" lines.
#include <X11/Xlib.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Bench.h"

namespace {

Display* display;
Window window;
Pixmap pixmap;
float scale;
unsigned long black, white, red, green, blue;

// The toolkit's conversion: the product truncated toward zero.
int Pixels(float centimetres) {
    return static_cast<int>(static_cast<double>(scale) * centimetres);
}

XPoint Point(const Centimetres& point) {
    return XPoint{static_cast<short>(Pixels(point.X)), static_cast<short>(Pixels(point.Y))};
}

unsigned long Colour(const char* name) {
    XColor screen;
    XColor exact;
    XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &screen,
                     &exact);
    return screen.pixel;
}

GC Context(Drawable drawable, unsigned long foreground, unsigned long background) {
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    return XCreateGC(display, drawable, GCForeground | GCBackground, &values);
}

template <typename Draw>
void OnWindowAndPixmap(unsigned long foreground, unsigned long background, Draw draw) {
    for (Drawable drawable : {window, pixmap}) {
        GC context = Context(drawable, foreground, background);
        draw(drawable, context);
        XFreeGC(display, context);
    }
}

void DrawRectangle() {
    const XPoint from = Point(BoxFrom);
    const XPoint to = Point(BoxTo);
    OnWindowAndPixmap(blue, white, [&](Drawable drawable, GC context) {
        XFillRectangle(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y);
        XSetForeground(display, context, black);
        XDrawRectangle(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y);
    });
}

void DrawEllipse() {
    const XPoint from = Point(BoxFrom);
    const XPoint to = Point(BoxTo);
    OnWindowAndPixmap(blue, white, [&](Drawable drawable, GC context) {
        XFillArc(display, drawable, context, from.x, from.y, to.x - from.x, to.y - from.y, 0,
                 360 * 64);
        XSetForeground(display, context, black);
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
        XSetForeground(display, context, black);
        XDrawLines(display, drawable, context, star, StarCount + 1, CoordModeOrigin);
    });
}

void DrawText() {
    XFontStruct* font = XLoadQueryFont(display, "9x15");
    const int length = static_cast<int>(std::strlen(Text));
    // Centred on the middle of the box, the baseline half the font's height below it.
    const int x = Pixels((TextFrom.X + TextTo.X) / 2) - XTextWidth(font, Text, length) / 2;
    const int baseline = Pixels((TextFrom.Y + TextTo.Y) / 2) + (font->ascent + font->descent) / 2;
    XGCValues values;
    values.font = font->fid;
    values.foreground = black;
    values.background = white;
    for (Drawable drawable : {window, pixmap}) {
        GC context = XCreateGC(display, drawable, GCForeground | GCBackground | GCFont, &values);
        XDrawImageString(display, drawable, context, x, baseline, Text, length);
        XFreeGC(display, context);
    }
    XFreeFont(display, font);
}

void Sync() {
    XSync(display, False);
}

} // namespace

int main() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    scale = std::floor(static_cast<float>(DisplayWidth(display, screen)) / 29.0f);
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
    const unsigned int width = DisplayWidth(display, screen);
    const unsigned int height = DisplayHeight(display, screen);
    pixmap = XCreatePixmap(display, root, width, height, DefaultDepth(display, screen));
    GC context = Context(pixmap, white, white);
    XFillRectangle(display, pixmap, context, 0, 0, width, height);
    XFreeGC(display, context);

    Measure("RenderRectangle", DrawRectangle, Sync);
    Measure("RenderEllipse", DrawEllipse, Sync);
    Measure("RenderLine", DrawLine, Sync);
    Measure("RenderPolygon", DrawPolygon, Sync);
    Measure("RenderText (box)", DrawText, Sync);
    XCloseDisplay(display);
    return 0;
}
