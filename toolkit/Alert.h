// Top-level window creation, the window manager's close protocol, and the modal alert box
// with its push button.
#ifndef QUILLBY_ALERT_H
#define QUILLBY_ALERT_H

#include <string>

#include "X11.h"

// Creates a top-level window at (x, y) of width × height pixels, describes it to the window
// manager, maps it and waits (a few seconds at most) for its first exposure, which is taken
// off the queue. 1 on success, 0 on failure.
int CreateWindow(unsigned long& window, const std::string& title, int x, int y, int width,
                 int height, const int& fixedSize);
int SetWindowHints(const unsigned long& window, const std::string& title, int x, int y, int width,
                   int height, const int& fixedSize);

// Has the window manager's close button send a close request instead of destroying the window.
void SetWMCloseWindow(const unsigned long& window);
// 1 when the client message is the window manager's close request.
int IsWMCloseWindow(const XClientMessageEvent* event);

#endif
