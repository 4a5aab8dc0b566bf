// Everything an application needs: #include <quillby.h>, define int ApiMain(), and link with
// the quillby library, which supplies main.
#ifndef QUILLBY_H
#define QUILLBY_H

#include "X11.h"
#include "Constants.h"
#include "Connection.h"
#include "GraphicPosition.h"
#include "position.h"
#include "Miscellaneous.h"
#include "WindowManager.h"
#include "End.h"
#include "Graphic.h"
#include "MessageGraphic.h"
#include "ButtonGraphic.h"
#include "EllipseGraphic.h"
#include "X11BitmapGraphic.h"
#include "GraphicManager.h"
#include "Alert.h"

#endif
