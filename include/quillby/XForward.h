// The few Xlib types the public headers mention, declared by their tags only, so that an
// application that includes quillby.h gets none of Xlib's names. Identifiers (windows,
// pixmaps, fonts) are plain unsigned long, as Xlib's XID is.
#ifndef QUILLBY_XFORWARD_H
#define QUILLBY_XFORWARD_H

struct _XDisplay;
struct _XGC;
union _XEvent;

#endif
