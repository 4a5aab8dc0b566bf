// A window's resizing: the callback told of each new size once the repaint it brings is done,
// and the size the window may take (fixed, or no less than a least size), as the window manager
// is told in the normal hints. Kept beside the windows that ask for any of it. Not installed.
#ifndef QUILLBY_RESIZE_H
#define QUILLBY_RESIZE_H

#include <string>

class SimpleWindow;

namespace quillby {

// The resize callback's type: the new width and height in centimetres.
using ResizeCallback = int (*)(float width, float height);

void SetResizeCallbackOf(const SimpleWindow* window, const std::string& title,
                         ResizeCallback callback);
// Whether the window is to keep its size; false for a window that never asked.
bool IsSizeFixed(const SimpleWindow* window);
void SetSizeFixed(const SimpleWindow* window, bool fixed);
// The least size in pixels, each 0 when not set.
void LeastSizeOf(const SimpleWindow* window, int& width, int& height);
void SetLeastSizeOf(const SimpleWindow* window, int width, int height);
// Whether the window asked for a fixed or a least size.
bool LimitsSize(const SimpleWindow* window);

// The size the window opened with, in pixels: a later size that differs is a resize.
void NoteOpenedSize(const SimpleWindow* window, int width, int height);
// The size the server reported; a new one waits for CallResizeCallbacks.
void NoteConfiguredSize(const SimpleWindow* window, int width, int height);
// Calls the resize callback of each window whose size changed since its last call, with its
// latest size, after the repaint: main's loop calls it after dispatching what was queued.
void CallResizeCallbacks();
// Forgets the window; its destructor calls it.
void ForgetResizing(const SimpleWindow* window);

} // namespace quillby

#endif
