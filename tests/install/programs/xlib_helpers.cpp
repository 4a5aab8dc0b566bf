// An application that calls the toolkit's helpers on Xlib's types, with its headers in the
// order the build asks for: <quillby/xlib.h> alone (by default), after quillby.h
// (QUILLBY_FIRST) or before Xlib's own (XLIB_AFTER), or quillby.h alone after Xlib
// (XLIB_FIRST).
#if defined(QUILLBY_FIRST)
#include <quillby.h>
#include <quillby/xlib.h>
#elif defined(XLIB_FIRST)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <quillby.h>
#elif defined(XLIB_AFTER)
#include <quillby/xlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#else
#include <quillby/xlib.h>
#endif

#include <iostream>

SimpleWindow Canvas("Canvas", 6.0, 4.0, Position(1.0, 1.0));

int ApiMain() {
    Canvas.Open();
    const Window window = WinManager.GetWindow(&Canvas);
    XFontStruct* font = nullptr;
    const int loaded = LoadFont(&font, "9x15");
    MessageGraphic label("hello", Black, Position(0.0, 0.0), Position(4.0, 2.0), 0);
    PlaceText(label, "hello", font);
    XFontStruct* contextFont = nullptr;
    const GC context =
        GetGraphicsContext(window, BlackPixel(display, ScreenNbr), WhitePixel(display, ScreenNbr),
                           "hello", &label, &contextFont, "9x15");
    XClientMessageEvent message = {};
    const int closes = IsWMCloseWindow(&message);
    std::cout << (loaded == 1 && context != nullptr && contextFont != nullptr && closes == 0
                      ? "helpers on Xlib's types"
                      : "helpers failed")
              << std::endl;
    XFreeGC(display, context);
    XFreeFont(display, contextFont);
    XFreeFont(display, font);
    Terminate();
    return 0;
}
