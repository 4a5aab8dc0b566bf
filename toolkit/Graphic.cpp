// Graphics contexts and fonts for the drawing operations.
#include "Graphic.h"

#include <iostream>

#include "WindowManager.h"

GC GetGraphicsContext(unsigned long drawable, unsigned long foreground, unsigned long background) {
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    return XCreateGC(display, drawable, GCForeground | GCBackground, &values);
}

int LoadFont(XFontStruct** font, const std::string& name) {
    *font = XLoadQueryFont(display, name.c_str());
    if (*font == nullptr) {
        std::cout << "Unable to load the desired font: " << name << std::endl;
        return 0;
    }
    return 1;
}
