// An application that calls Xlib on the toolkit's display, with <X11/Xlib.h> included before
// quillby.h when XLIB_FIRST is defined and after it otherwise: every Xlib name and macro stays.
#ifdef XLIB_FIRST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <quillby.h>
#else
#include <quillby.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <iostream>

SimpleWindow Canvas("Canvas", 6.0, 4.0, Position(1.0, 1.0));

int ApiMain() {
    Canvas.Open();
    const Window window = WinManager.GetWindow(&Canvas);
    const int screen = DefaultScreen(display);
    XGCValues values;
    values.foreground = BlackPixel(display, screen);
    const GC context = XCreateGC(display, window, GCForeground, &values);
    XDrawLine(display, window, context, 10, 20, 50, 20);
    XFreeGC(display, context);
    XSync(display, False);
    XImage* image = XGetImage(display, window, 30, 20, 1, 1, AllPlanes, ZPixmap);
    const Bool black =
        image != nullptr && XGetPixel(image, 0, 0) == BlackPixel(display, screen) ? True : False;
    const Status status = image != nullptr ? 1 : 0;
    if (image != nullptr) {
        XDestroyImage(image);
    }
    const Pixmap none = None;
    std::cout << (black == True && status == 1 && none == 0 ? "drew a black line" : "did not draw")
              << std::endl;
    Terminate();
    return 0;
}
