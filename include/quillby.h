// Everything an application needs: #include <quillby.h>, define int ApiMain(), and link with
// the quillby library, which supplies main. It brings in none of Xlib's names, so an
// application may call its own things Window, Font or Display. An application that includes
// <X11/Xlib.h> as well, before or after this header, keeps all of Xlib's names and macros.
#ifndef QUILLBY_H
#define QUILLBY_H

// Xlib's macros that are names in the toolkit's headers (every window has a Status) are set
// aside while they are read, and put back afterwards.
#pragma push_macro("Status")
#pragma push_macro("Bool")
#pragma push_macro("True")
#pragma push_macro("False")
#pragma push_macro("None")
#undef Status
#undef Bool
#undef True
#undef False
#undef None

#include "quillby/XForward.h"
#include "quillby/Constants.h"
#include "quillby/Color.h"
#include "quillby/Connection.h"
#include "quillby/GraphicPosition.h"
#include "quillby/position.h"
#include "quillby/Miscellaneous.h"
#include "quillby/WindowManager.h"
#include "quillby/End.h"
#include "quillby/Graphic.h"
#include "quillby/MessageGraphic.h"
#include "quillby/ButtonGraphic.h"
#include "quillby/EllipseGraphic.h"
#include "quillby/X11BitmapGraphic.h"
#include "quillby/GraphicManager.h"
#include "quillby/Alert.h"
#include "quillby/Text.h"
#include "quillby/Picture.h"
#include "quillby/Sound.h"

#pragma pop_macro("Status")
#pragma pop_macro("Bool")
#pragma pop_macro("True")
#pragma pop_macro("False")
#pragma pop_macro("None")

#endif
