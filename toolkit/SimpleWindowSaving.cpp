// SimpleWindow::SavePicture: what the window shows, read from its backing copy, written as a
// PNG file (PictureSaving.cpp). Only a program that saves links it, and libpng with it.
#include "Private.h"

#include "WindowManagerState.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Hints.h"
#include "PictureSaving.h"
#include "TrueColour.h"

namespace {

// The 8-bit red, green and blue of every pixel of the image, row by row.
std::vector<unsigned char> ColoursOf(XImage* image) {
    const Visual* visual = DefaultVisual(display, ScreenNbr);
    const bool trueColour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    std::map<unsigned long, XColor> known;
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3);
    const quillby::Channel red(visual->red_mask);
    const quillby::Channel green(visual->green_mask);
    const quillby::Channel blue(visual->blue_mask);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (trueColour) {
                rgb.push_back(static_cast<unsigned char>(red.Read(pixel)));
                rgb.push_back(static_cast<unsigned char>(green.Read(pixel)));
                rgb.push_back(static_cast<unsigned char>(blue.Read(pixel)));
                continue;
            }
            auto found = known.find(pixel);
            if (found == known.end()) {
                XColor colour = {};
                colour.pixel = pixel;
                XQueryColor(display, DefaultColormap(display, ScreenNbr), &colour);
                found = known.emplace(pixel, colour).first;
            }
            rgb.push_back(static_cast<unsigned char>(found->second.red >> 8));
            rgb.push_back(static_cast<unsigned char>(found->second.green >> 8));
            rgb.push_back(static_cast<unsigned char>(found->second.blue >> 8));
        }
    }
    return rgb;
}

} // namespace

bool SimpleWindow::SavePicture(const std::string& fileName) const {
    if (!Data->HasLiveWindow()) {
        HintOnce("SavePicture", "not open",
                 "SavePicture on window \"" + Data->Title +
                     "\", which is not open, saves nothing: save while it is open.");
        return false;
    }
    const int width = std::max(1, std::min(Data->DeviceWidth, Data->CopyWidth));
    const int height = std::max(1, std::min(Data->DeviceHeight, Data->CopyHeight));
    XImage* image = XGetImage(display, Data->BackingPixmap, 0, 0, static_cast<unsigned int>(width),
                              static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    std::string problem = "the window's pixels could not be read";
    if (image != nullptr) {
        const std::vector<unsigned char> rgb = ColoursOf(image);
        XDestroyImage(image);
        problem =
            fileName.empty() ? "the file name is empty" : WritePng(fileName, width, height, rgb);
    }
    if (!problem.empty()) {
        HintOnce("SavePicture", fileName,
                 "SavePicture could not write " + fileName + ": " + problem + ".");
        return false;
    }
    return true;
}
