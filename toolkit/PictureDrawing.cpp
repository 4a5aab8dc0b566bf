// Drawing a picture on a window or pixmap: composited by the server with XRender from a copy
// made once per picture, or, on a server without it, blended here over what the backing copy
// holds and put back as an image.
// XRender's header needs Xlib's Bool, which X11.h (through Private.h) takes back, so it comes
// first; it names its picture identifiers Picture, the toolkit's pictures from files, so here
// they are XRenderPictureId, the same XID under another name.
#include <X11/Xlib.h>
#define Picture XRenderPictureId
#include <X11/extensions/Xrender.h>
#undef Picture

#include "Private.h"

#include "PictureData.h"

#include <algorithm>
#include <array>

#include "Backend.h"
#include "Hints.h"
#include "TrueColour.h"
#include "WindowContext.h"

namespace {

int RenderErrorBase = -1;

bool HasRender() {
    static Display* Checked = nullptr;
    static bool Has = false;
    if (Checked != display) {
        int event = 0;
        int error = 0;
        Has = XRenderQueryExtension(display, &event, &error) != 0 &&
              XRenderFindVisualFormat(display, DefaultVisual(display, ScreenNbr)) != nullptr &&
              XRenderFindStandardFormat(display, PictStandardARGB32) != nullptr;
        RenderErrorBase = Has ? error : -1;
        Checked = display;
    }
    return Has;
}

struct Target {
    unsigned long Drawable;
    unsigned long Picture;
};

// The kept targets, one for each window and copy drawn on, on the display they were made on.
std::vector<Target> Targets;
Display* TargetsOn = nullptr;
// Targets forgotten lately, whose errors may still be on their way.
std::array<unsigned long, 16> Forgotten{};
size_t NextForgotten = 0;

void ForgetTarget(unsigned long drawable, bool exists) {
    if (TargetsOn != display || display == nullptr) {
        return;
    }
    for (auto target = Targets.begin(); target != Targets.end(); ++target) {
        if (target->Drawable == drawable) {
            if (exists) {
                XRenderFreePicture(display, target->Picture);
            }
            Forgotten[NextForgotten] = target->Picture;
            NextForgotten = (NextForgotten + 1) % Forgotten.size();
            Targets.erase(target);
            return;
        }
    }
}

bool IsErrorOnVanishedTarget(int errorCode, unsigned long resource) {
    if (RenderErrorBase < 0 || errorCode != RenderErrorBase + BadPicture || resource == 0) {
        return false;
    }
    const auto matches = [resource](unsigned long picture) { return picture == resource; };
    return std::any_of(Forgotten.begin(), Forgotten.end(), matches) ||
           std::any_of(Targets.begin(), Targets.end(),
                       [&](const Target& target) { return matches(target.Picture); });
}

unsigned long TargetFor(unsigned long drawable) {
    if (TargetsOn != display) {
        Targets.clear();
        TargetsOn = display;
    }
    for (const Target& target : Targets) {
        if (target.Drawable == drawable) {
            return target.Picture;
        }
    }
    XRenderPictureAttributes attributes = {};
    const unsigned long made = XRenderCreatePicture(
        display, drawable, XRenderFindVisualFormat(display, DefaultVisual(display, ScreenNbr)), 0,
        &attributes);
    Targets.push_back({drawable, made});
    return made;
}

int UploadErrors = 0;

int CountUploadError(Display*, XErrorEvent*) {
    ++UploadErrors;
    return 0;
}

// Makes the server's copy of the picture at its first drawing. A large picture may not fit in
// the server's memory: the requests that make it are waited for, with their errors counted
// here rather than ending the program, and such a picture is then not drawn.
bool Upload(const Picture::Pixels& picture) {
    if (picture.UploadedOn == display && picture.UploadedPicture != 0) {
        return true;
    }
    if (picture.UploadFailed) {
        return false;
    }
    const DecodedImage& image = picture.Image;
    const unsigned int width = static_cast<unsigned int>(image.Width);
    const unsigned int height = static_cast<unsigned int>(image.Height);
    XSync(display, XFalse);
    UploadErrors = 0;
    const XErrorHandler policy = XSetErrorHandler(CountUploadError);
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, ScreenNbr), width, height, 32);
    GC context = XCreateGC(display, pixmap, 0, nullptr);
    XImage* rows = XCreateImage(display, DefaultVisual(display, ScreenNbr), 32, ZPixmap, 0,
                                reinterpret_cast<char*>(const_cast<uint32_t*>(image.Argb.data())),
                                width, height, 32, 0);
    if (rows != nullptr) {
        // The pixels are in this machine's order; Xlib swaps them if the server's differs.
        const uint32_t one = 1;
        rows->byte_order = *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
        XPutImage(display, pixmap, context, rows, 0, 0, 0, 0, width, height);
        rows->data = nullptr;
        XDestroyImage(rows);
    }
    XFreeGC(display, context);
    XRenderPictureAttributes attributes = {};
    const unsigned long made = XRenderCreatePicture(
        display, pixmap, XRenderFindStandardFormat(display, PictStandardARGB32), 0, &attributes);
    XRenderSetPictureFilter(display, made, FilterNearest, nullptr, 0);
    // The picture keeps the pixmap's pixels.
    XFreePixmap(display, pixmap);
    XSync(display, XFalse);
    const bool failed = UploadErrors > 0 || rows == nullptr;
    if (failed) {
        XRenderFreePicture(display, made);
        XSync(display, XFalse);
    }
    XSetErrorHandler(policy);
    if (failed) {
        picture.UploadFailed = true;
        HintOnce("DrawPicture", picture.Name,
                 "DrawPicture: the X server has no room for " + picture.Name + " (" +
                     std::to_string(width) + " x " + std::to_string(height) +
                     " pixels), and draws nothing: use a smaller picture.");
        return false;
    }
    picture.UploadedOn = display;
    picture.UploadedPicture = made;
    picture.Transform = {XDoubleToFixed(1), 0, 0, 0, XDoubleToFixed(1), 0, 0, 0, XDoubleToFixed(1)};
    picture.Smooth = false;
    return true;
}

// Sets the server's picture's transform and filter, unless they are set already.
void Transform(const Picture::Pixels& picture, const std::array<int, 9>& matrix, bool smooth) {
    if (picture.Transform != matrix) {
        XTransform transform = {{{matrix[0], matrix[1], matrix[2]},
                                 {matrix[3], matrix[4], matrix[5]},
                                 {matrix[6], matrix[7], matrix[8]}}};
        XRenderSetPictureTransform(display, picture.UploadedPicture, &transform);
        picture.Transform = matrix;
    }
    if (picture.Smooth != smooth) {
        XRenderSetPictureFilter(display, picture.UploadedPicture,
                                smooth ? FilterBilinear : FilterNearest, nullptr, 0);
        picture.Smooth = smooth;
    }
}

// Scales the server's picture to width x height, sampling the nearest pixel, and begins it
// left and top pixels into that box.
void ScaleTo(const Picture::Pixels& picture, unsigned int width, unsigned int height,
             unsigned int left, unsigned int top) {
    const double across = static_cast<double>(picture.Image.Width) / width;
    const double down = static_cast<double>(picture.Image.Height) / height;
    Transform(picture,
              {XDoubleToFixed(across), 0, XDoubleToFixed(across * left), 0, XDoubleToFixed(down),
               XDoubleToFixed(down * top), 0, 0, XDoubleToFixed(1)},
              false);
}

// Where the pixel of one of size destination pixels samples a side of source pixels: the
// nearest to its centre, the lower one at a tie, as XRender's nearest filter does.
int Sample(long long pixel, long long size, long long source) {
    return static_cast<int>(std::min(((2 * pixel + 1) * source - 1) / (2 * size), source - 1));
}

// The blend of a premultiplied source over an 8-bit channel, rounded to the nearest.
unsigned int Over(unsigned int source, unsigned int below, unsigned int alpha) {
    return source + (below * (255 - alpha) + 127) / 255;
}

// Blends the picture into the box, each pixel of it (from the box's corner) taking the picture's
// pixel that source gives, when it gives one.
template <typename Source>
void BlendInClient(const Picture::Pixels& picture, unsigned long drawable, unsigned long below,
                   int x, int y, unsigned int width, unsigned int height, Source source) {
    const Visual* visual = DefaultVisual(display, ScreenNbr);
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
        HintOnce("DrawPicture", "no true colour",
                 "DrawPicture: this X server can neither blend pictures (it lacks XRender) nor "
                 "show true colour, so pictures are not drawn.");
        return;
    }
    DrawableGeometry copy;
    if (!GetGeometry(display, below, copy)) {
        return;
    }
    // Only the part inside the backing copy can be read and blended.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right =
        static_cast<int>(std::min<long long>(x + static_cast<long long>(width), copy.Width));
    const int bottom =
        static_cast<int>(std::min<long long>(y + static_cast<long long>(height), copy.Height));
    if (left >= right || top >= bottom) {
        return;
    }
    XImage* area = XGetImage(display, below, left, top, static_cast<unsigned int>(right - left),
                             static_cast<unsigned int>(bottom - top), AllPlanes, ZPixmap);
    if (area == nullptr) {
        return;
    }
    const Channel red(visual->red_mask);
    const Channel green(visual->green_mask);
    const Channel blue(visual->blue_mask);
    const DecodedImage& image = picture.Image;
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            int sourceColumn = 0;
            int sourceRow = 0;
            if (!source(column - x, row - y, sourceColumn, sourceRow)) {
                continue;
            }
            const uint32_t pixel = image.Argb[static_cast<size_t>(sourceRow) * image.Width +
                                              static_cast<size_t>(sourceColumn)];
            const unsigned int alpha = pixel >> 24;
            if (alpha == 0) {
                continue;
            }
            const unsigned long old = XGetPixel(area, column - left, row - top);
            const unsigned long blended =
                red.Write(Over((pixel >> 16) & 0xFF, red.Read(old), alpha)) |
                green.Write(Over((pixel >> 8) & 0xFF, green.Read(old), alpha)) |
                blue.Write(Over(pixel & 0xFF, blue.Read(old), alpha));
            XPutPixel(area, column - left, row - top, blended);
        }
    }
    GC context = WindowContext();
    XPutImage(display, drawable, context, area, 0, 0, left, top,
              static_cast<unsigned int>(right - left), static_cast<unsigned int>(bottom - top));
    XDestroyImage(area);
}

void CompositePicture(const Picture::Pixels& picture, unsigned long drawable, unsigned long below,
                      int x, int y, unsigned int width, unsigned int height) {
    if (width == 0 || height == 0) {
        return;
    }
    if (!HasRender()) {
        const DecodedImage& image = picture.Image;
        BlendInClient(picture, drawable, below, x, y, width, height,
                      [&](int column, int row, int& sourceColumn, int& sourceRow) {
                          sourceColumn = Sample(column, width, image.Width);
                          sourceRow = Sample(row, height, image.Height);
                          return true;
                      });
        return;
    }
    if (!Upload(picture)) {
        return;
    }
    // The server works out a composite in 16.16 fixed point, which cannot hold coordinates
    // near 32,768: only the part of the box from the drawable's origin on, and within X's
    // coordinates, is composited, with the picture begun as far into the box.
    const long long left = std::max(x, 0);
    const long long top = std::max(y, 0);
    const long long right = std::min<long long>(x + static_cast<long long>(width), 32767);
    const long long bottom = std::min<long long>(y + static_cast<long long>(height), 32767);
    if (left >= right || top >= bottom) {
        return;
    }
    ScaleTo(picture, width, height, static_cast<unsigned int>(left - x),
            static_cast<unsigned int>(top - y));
    XRenderComposite(display, PictOpOver, picture.UploadedPicture, XNone, TargetFor(drawable), 0, 0,
                     0, 0, static_cast<int>(left), static_cast<int>(top),
                     static_cast<unsigned int>(right - left),
                     static_cast<unsigned int>(bottom - top));
}

void CompositeTurnedPicture(const Picture::Pixels& picture, unsigned long drawable,
                            unsigned long below, const PictureTurn& turn) {
    if (turn.Width == 0 || turn.Height == 0) {
        return;
    }
    const auto& map = turn.Map;
    if (!HasRender()) {
        const DecodedImage& image = picture.Image;
        BlendInClient(picture, drawable, below, turn.X, turn.Y, turn.Width, turn.Height,
                      [&](int column, int row, int& sourceColumn, int& sourceRow) {
                          const double sx =
                              map[0][0] * (column + 0.5) + map[0][1] * (row + 0.5) + map[0][2];
                          const double sy =
                              map[1][0] * (column + 0.5) + map[1][1] * (row + 0.5) + map[1][2];
                          if (!(sx >= 0 && sy >= 0 && sx < image.Width && sy < image.Height)) {
                              return false;
                          }
                          sourceColumn = static_cast<int>(sx);
                          sourceRow = static_cast<int>(sy);
                          return true;
                      });
        return;
    }
    if (!Upload(picture)) {
        return;
    }
    // As for a scaled picture, only the part of the box from the drawable's origin on is
    // composited, the map begun as far into the box.
    const long long left = std::max(turn.X, 0);
    const long long top = std::max(turn.Y, 0);
    const long long right = std::min<long long>(turn.X + static_cast<long long>(turn.Width), 32767);
    const long long bottom =
        std::min<long long>(turn.Y + static_cast<long long>(turn.Height), 32767);
    if (left >= right || top >= bottom) {
        return;
    }
    const double inX = static_cast<double>(left - turn.X);
    const double inY = static_cast<double>(top - turn.Y);
    Transform(picture,
              {XDoubleToFixed(map[0][0]), XDoubleToFixed(map[0][1]),
               XDoubleToFixed(map[0][2] + map[0][0] * inX + map[0][1] * inY),
               XDoubleToFixed(map[1][0]), XDoubleToFixed(map[1][1]),
               XDoubleToFixed(map[1][2] + map[1][0] * inX + map[1][1] * inY), 0, 0,
               XDoubleToFixed(1)},
              turn.Smooth);
    XRenderComposite(display, PictOpOver, picture.UploadedPicture, XNone, TargetFor(drawable), 0, 0,
                     0, 0, static_cast<int>(left), static_cast<int>(top),
                     static_cast<unsigned int>(right - left),
                     static_cast<unsigned int>(bottom - top));
}

} // namespace

Picture::Pixels::~Pixels() {
    if (display != nullptr && UploadedOn == display && UploadedPicture != 0) {
        XRenderFreePicture(display, UploadedPicture);
    }
}

namespace quillby {

void WirePictureDrawing() {
    Backend.CompositePicture = CompositePicture;
    Backend.CompositeTurnedPicture = CompositeTurnedPicture;
    Backend.ForgetPictureTarget = ForgetTarget;
    Backend.IsErrorOnVanishedPictureTarget = IsErrorOnVanishedTarget;
}

} // namespace quillby
