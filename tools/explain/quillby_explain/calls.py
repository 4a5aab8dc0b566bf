"""Quillby's calls as a beginner meets them: each one's forms, with the parameters named,
and what the parameters mean, in centimetres. An error in a call to one of them lists these."""

from dataclasses import dataclass
from typing import Dict, Tuple

COLOURS = ("Black", "White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta")
IN_WINDOW = "in cm from the window's upper-left corner"
COLOUR = "a colour (" + ", ".join(COLOURS) + ")"


@dataclass(frozen=True)
class Call:
    """A call: its name as g++ names it ("SimpleWindow::RenderLine"), the parameters of each
    of its forms, written as in a declaration, and a sentence on what they are (without its
    full stop)."""

    name: str
    forms: Tuple[str, ...]
    meaning: str

    @property
    def short_name(self) -> str:
        """The name a program writes: RenderLine, Position."""
        return self.name.rsplit("::", 1)[-1]


def _window(name: str, forms: Tuple[str, ...], meaning: str) -> Call:
    return Call("SimpleWindow::" + name, forms, meaning)


def _callback(name: str, function: str, when: str) -> Call:
    return _window(name, (function,),
                   f"A function of yours, named without brackets, that the toolkit calls {when}; "
                   "it returns an int (return 0;)")


CALLS: Tuple[Call, ...] = (
    Call("SimpleWindow::SimpleWindow",
         ("std::string title, float width, float height, Position position",),
         "The title, the width and the height in cm, and the place of the window's upper-left "
         "corner in cm from the screen's upper-left corner, such as "
         "SimpleWindow win(\"Hello\", 10.0, 4.0, Position(2.0, 2.0))"),
    Call("Position::Position", ("float x, float y",),
         "Position(x, y) is x centimetres to the right and y down, from the upper-left corner "
         "of the window (or of the screen, for a window's place)"),
    _window("Open", ("",), "It takes nothing: it opens the window"),
    _window("Close", ("",), "It takes nothing: it closes the window"),
    _window("GetStatus", ("",),
            "It takes nothing, and gives WindowOpen, WindowClosed or WindowFailure"),
    _window("RenderRectangle",
            ("Position upperLeft, Position lowerRight, color fill, bool border",),
            f"The two corners {IN_WINDOW}, {COLOUR}, and true for a black outline or false "
            "for none"),
    _window("RenderEllipse",
            ("Position upperLeft, Position lowerRight, color fill, bool border",),
            f"The corners of the box the ellipse fits in, {IN_WINDOW}, {COLOUR}, and true for "
            "a black outline or false for none"),
    _window("RenderPolygon",
            ("std::vector<Position> points, int count, color fill, bool border",),
            f"The corners {IN_WINDOW}, how many of them to use, {COLOUR}, and true for a "
            "black outline or false for none"),
    _window("RenderLine", ("Position start, Position end, color colour, float thickness",),
            f"The two ends {IN_WINDOW}, {COLOUR}, and the thickness in cm (0 for the "
            "thinnest)"),
    _window("Erase", ("Position upperLeft, float width, float height",),
            f"The upper-left corner {IN_WINDOW}, and the width and height in cm"),
    _window("RenderText",
            ("Position upperLeft, Position lowerRight, std::string text, color foreground, "
             "color background",
             "Position centre, std::string text, color foreground, color background"),
            f"A box (its two corners) or the one point to centre the text on, {IN_WINDOW}, "
            "the text, and two colours: the letters' and the block's behind them"),
    _window("DrawPicture",
            ("Picture picture, Position upperLeft",
             "Picture picture, Position upperLeft, Position lowerRight"),
            f"A Picture loaded from a file, and its upper-left corner {IN_WINDOW}, or the "
            "two corners of the box it is stretched to"),
    _window("SavePicture", ("std::string fileName",), "The name of the PNG file to write"),
    _window("Message", ("std::string text",), "The text the alert shows"),
    _window("StartTimer", ("int milliseconds",),
            "The time between two ticks, in thousandths of a second (1000 is one second)"),
    _window("StopTimer", ("",), "It takes nothing: it stops the timer"),
    _window("IsKeyDown", ("std::string key",),
            "The key's name, such as \"a\", \"Left\" or \"space\""),
    _window("GetMouseButton", ("",), "It takes nothing, and gives 1, 2 or 3 for the button"),
    _callback("SetMouseClickCallback", "int function(const Position& where)",
              "with the place of each click"),
    _callback("SetMousePressCallback", "int function(const Position& where)",
              "when a mouse button goes down"),
    _callback("SetMouseDragCallback", "int function(const Position& where)",
              "as the mouse moves with a button held"),
    _callback("SetMouseMoveCallback", "int function(const Position& where)",
              "as the mouse moves"),
    _callback("SetMouseWheelCallback", "int function(int steps)",
              "for each step of the wheel (1 or -1)"),
    _callback("SetKeyCallback", "int function(const std::string& key)",
              "with the name of each key pressed"),
    _callback("SetKeyReleaseCallback", "int function(const std::string& key)",
              "with the name of each key let go"),
    _callback("SetTimerCallback", "int function()", "at each tick of the timer"),
    _callback("SetRefreshCallback", "int function()", "when the window must be repainted"),
    _callback("SetQuitCallback", "int function()", "when the window is about to close"),
    Call("AlertWindow::AlertWindow",
         ("std::string title, std::string message, void function()",),
         "The alert's title and its message, and a void function of yours to call when it "
         "closes, or nullptr"),
    Call("Picture::Picture", ("std::string fileName",),
         "The name of a PNG or JPEG file, such as \"sun.png\""),
    Call("TextWidth", ("std::string text",), "The text whose width in cm it gives"),
    Call("TextHeight", ("",), "It takes nothing, and gives the height of a line of text in cm"),
    Call("Terminate", ("",), "It takes nothing: it closes every window"),
)

BY_NAME: Dict[str, Call] = {call.name: call for call in CALLS}

# The names a program can only have from quillby.h: the types, the free functions, the
# colours and the window statuses.
NAMES = frozenset({call.short_name for call in CALLS
                   if not call.name.startswith("SimpleWindow::")} | set(COLOURS) | {
    "SimpleWindow", "color", "WindowOpen", "WindowClosed", "WindowFailure"})
