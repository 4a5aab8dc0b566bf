// The window manager's atoms that the toolkit uses, interned once. Not installed.
#ifndef QUILLBY_TOPLEVELWINDOW_H
#define QUILLBY_TOPLEVELWINDOW_H

#include "X11.h"

namespace quillby {

struct WindowManagerAtoms {
    Atom Protocols;
    Atom DeleteWindow;
};

// Interns the atoms into the table in one round trip; the window manager calls it once the
// display is open. Until then every atom is XNone.
void InternWindowManagerAtoms();
const WindowManagerAtoms& Atoms();

} // namespace quillby

#endif
