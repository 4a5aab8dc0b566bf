// The prelude of every toolkit source file, which applications never see: Xlib, with its
// macros taken back, and giving up. The toolkit's internal names live in namespace quillby,
// so that an application's own names never meet them; its files use them unqualified.
// Not installed.
#ifndef QUILLBY_PRIVATE_H
#define QUILLBY_PRIVATE_H

#include "X11.h"

#include "GiveUp.h"

using namespace quillby;

#endif
