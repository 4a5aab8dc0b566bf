// The hook the toolkit calls when the last window has been closed through the window manager.
#ifndef QUILLBY_END_H
#define QUILLBY_END_H

// Does nothing and returns 1; its result is not used.
int ApiEnd();

#endif
