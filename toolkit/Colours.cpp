// The colour tables: the eight drawing colours and the button greys, allocated by name.
#include "Private.h"

#include "WindowManager.h"

#include <X11/Xlib-xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

int WindowManager::InitializeColors(const char** names, const char** secondNames,
                                    unsigned long* pixels, int count) {
    const Colormap colormap = DefaultColormap(display, ScreenNbr);
    // On a TrueColor screen a colour's pixel follows from its name alone, whatever was
    // allocated before: ask for every first choice at once and read the replies in one round
    // trip. Elsewhere each allocation can change what the next one gets: one at a time.
    xcb_connection_t* connection = nullptr;
    std::vector<xcb_alloc_named_color_cookie_t> asked;
    if (DefaultVisual(display, ScreenNbr)->c_class == TrueColor) {
        connection = XGetXCBConnection(display);
        for (int i = 0; i < count; ++i) {
            const size_t length = std::min<size_t>(std::strlen(names[i]), UINT16_MAX);
            asked.push_back(xcb_alloc_named_color(connection, static_cast<xcb_colormap_t>(colormap),
                                                  static_cast<uint16_t>(length), names[i]));
        }
    }
    for (int i = 0; i < count; ++i) {
        XColor screenColor;
        XColor exactColor;
        bool obtained = false;
        if (connection != nullptr) {
            xcb_generic_error_t* error = nullptr;
            xcb_alloc_named_color_reply_t* reply =
                xcb_alloc_named_color_reply(connection, asked[static_cast<size_t>(i)], &error);
            if (reply != nullptr) {
                screenColor.pixel = reply->pixel;
                obtained = true;
            }
            std::free(reply);
            std::free(error);
        } else {
            obtained =
                XAllocNamedColor(display, colormap, names[i], &screenColor, &exactColor) != 0;
        }
        if (!obtained &&
            XAllocNamedColor(display, colormap, secondNames[i], &screenColor, &exactColor) == 0) {
            for (size_t later = static_cast<size_t>(i) + 1; later < asked.size(); ++later) {
                xcb_discard_reply(connection, asked[later].sequence);
            }
            std::cerr << "In function: WindowManager\n"
                      << "\tFailed to find a color match for colors: " << names[i] << " and "
                      << secondNames[i]
                      << ".\n\tClose down any applications that might be using\n\t"
                      << "these colors and try again.\n";
            return 0;
        }
        pixels[i] = screenColor.pixel;
    }
    return 1;
}
