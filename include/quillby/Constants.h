// Constants shared by the toolkit's units and its applications. Each unit that includes this
// header builds its own copies during static initialisation, so no unit depends on another
// unit's initialisation order.
#ifndef QUILLBY_CONSTANTS_H
#define QUILLBY_CONSTANTS_H

#include <string>

#include "GraphicPosition.h"
#include "position.h"

// The eight drawing colours; a value indexes ColorTable. Its type is fixed as int, so that a
// value that is none of the eight, such as color(9), is still a value the toolkit can refuse.
enum color : int {
    Black = 0,
    White = 1,
    Red = 2,
    Green = 3,
    Blue = 4,
    Yellow = 5,
    Cyan = 6,
    Magenta = 7
};

// The status of a window, held by it and returned by its open, close and status operations;
// the push button uses the same codes.
enum WindowStatus { WindowClosed = 0, WindowOpen = 1, WindowFailure = 2 };

// The face a push button shows.
enum ButtonState { ButtonUp = 0, ButtonDown = 1 };

static const std::string NoTitle = "Untitled";
static const std::string DefaultMessage = "Message";
static const std::string WindowFont = "9x15";
static const std::string ButtonFont = "9x15bold";
static const std::string ButtonMessage = "O K";

static const Position LogicalOrigin(0.0f, 0.0f);
static const GraphicPosition DeviceOrigin(0, 0);

static const color DefaultColor = White;
static const color NoColorNeeded = White;

// Far corner of the push button's label frame, released and pressed.
static const Position OkayUpPosition(1.9f, 0.8f);
static const Position OkayDownPosition(2.0f, 0.9f);

// Layout of an alert box, relative to its upper-left corner.
static const Position UpperLeftExCircle(0.5f, 0.5f);
static const Position LowerRightExCircle(1.3f, 1.3f);
static const Position ExclamationPosition(0.78f, 0.52f);
static const GraphicPosition ExclamationSize(10, 30);
static const Position AlertTextPosition(1.75f, 0.7f);

#endif
