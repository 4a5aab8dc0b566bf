"""Quillby's calls as a beginner meets them: each one's forms, with the parameters named,
and what the parameters mean, in centimetres. An error in a call to one of them lists these."""

from dataclasses import dataclass
from typing import Dict, Tuple

COLOURS = ("Black", "White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta")
IN_WINDOW = "in cm from the window's upper-left corner"
COLOUR = ("a colour (" + ", ".join(COLOURS) +
          ", or Rgb(red, green, blue), or NamedColor(\"orange\"))")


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
            ("Position upperLeft, Position lowerRight, color fill, bool border",
             "Position upperLeft, Position lowerRight, color fill, color outline, "
             "float thickness"),
            f"The two corners {IN_WINDOW}, {COLOUR}, and true for a black outline or false "
            f"for none, or the outline's colour and its thickness in cm"),
    _window("RenderEllipse",
            ("Position upperLeft, Position lowerRight, color fill, bool border",
             "Position upperLeft, Position lowerRight, color fill, color outline, "
             "float thickness"),
            f"The corners of the box the ellipse fits in, {IN_WINDOW}, {COLOUR}, and true for "
            "a black outline or false for none, or the outline's colour and its thickness in cm"),
    _window("RenderPolygon",
            ("std::vector<Position> points, int count, color fill, bool border",
             "std::vector<Position> points, int count, color fill, color outline, "
             "float thickness"),
            f"The corners {IN_WINDOW}, how many of them to use, {COLOUR}, and true for a "
            "black outline or false for none, or the outline's colour and its thickness in cm"),
    _window("RenderRectangleOutline",
            ("Position upperLeft, Position lowerRight, color outline, float thickness",),
            f"The two corners {IN_WINDOW}, the outline's colour, and its thickness in cm"),
    _window("RenderEllipseOutline",
            ("Position upperLeft, Position lowerRight, color outline, float thickness",),
            f"The corners of the box the ellipse fits in, {IN_WINDOW}, the outline's colour, "
            "and its thickness in cm"),
    _window("RenderPolygonOutline",
            ("std::vector<Position> points, int count, color outline, float thickness",),
            f"The corners {IN_WINDOW}, how many of them to use, the outline's colour, and its "
            "thickness in cm"),
    _window("Clear", ("color colour",), f"{COLOUR[0].upper() + COLOUR[1:]} to fill the window "
                                         "with, or nothing for white"),
    _window("RenderLine", ("Position start, Position end, color colour, float thickness",),
            f"The two ends {IN_WINDOW}, {COLOUR}, and the thickness in cm (0 for the "
            "thinnest)"),
    _window("Erase", ("Position upperLeft, float width, float height",),
            f"The upper-left corner {IN_WINDOW}, and the width and height in cm"),
    _window("RenderText",
            ("Position upperLeft, Position lowerRight, std::string text, color foreground, "
             "color background",
             "Position centre, std::string text, color foreground, color background",
             "Position upperLeft, Position lowerRight, std::string text, color foreground",
             "Position centre, std::string text, color foreground"),
            f"A box (its two corners) or the one point to centre the text on, {IN_WINDOW}, "
            "the text, and two colours: the letters' and the block's behind them, or the "
            "letters' alone for no block"),
    _window("RenderTextAt",
            ("Position upperLeft, std::string text, color foreground, color background",
             "Position upperLeft, std::string text, color foreground"),
            f"The text's upper-left corner {IN_WINDOW}, the text, and the letters' colour, with "
            "the block's behind them or without"),
    _window("SetTextSize", ("float centimetres",),
            "The size of the window's later text in cm, such as 1 (0 for the fixed font)"),
    _window("SetTextBold", ("bool bold",), "true for bold text from now on, false for plain"),
    _window("DrawPictureRotated", ("Picture picture, Position centre, float degrees",),
            f"A Picture loaded from a file, the place of its centre {IN_WINDOW}, and the turn "
            "in degrees, clockwise"),
    _window("DrawPictureFlipped",
            ("Picture picture, Position upperLeft, bool mirrored, bool upsideDown",),
            f"A Picture loaded from a file, its upper-left corner {IN_WINDOW}, true to swap its "
            "left and right, and true to turn it upside down"),
    _window("GetMousePosition", ("",),
            f"It takes nothing, and gives where the mouse is, {IN_WINDOW}"),
    _window("GetScreenWidth", ("",), "It takes nothing, and gives the screen's width in cm"),
    _window("GetScreenHeight", ("",), "It takes nothing, and gives the screen's height in cm"),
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
    Call("TextWidth", ("std::string text", "std::string text, float size, bool bold"),
         "The text whose width in cm it gives, and the size and bold it is drawn at"),
    Call("TextHeight", ("", "std::string text, float size, bool bold"),
         "Nothing, for the height of a line of the fixed font in cm, or the text, and the size "
         "and bold it is drawn at"),
    Call("Rgb", ("int red, int green, int blue",),
         "The amounts of red, green and blue, each from 0 to 255, such as Rgb(255, 128, 0)"),
    Call("NamedColor", ("std::string name",),
         "The colour's name, such as \"orange\" or \"sky blue\""),
    Call("Terminate", ("",), "It takes nothing: it closes every window"),
)

BY_NAME: Dict[str, Call] = {call.name: call for call in CALLS}

# The names a program can only have from quillby.h: the types, the free functions, the
# colours and the window statuses.
NAMES = frozenset({call.short_name for call in CALLS
                   if not call.name.startswith("SimpleWindow::")} | set(COLOURS) | {
    "SimpleWindow", "color", "WindowOpen", "WindowClosed", "WindowFailure"})
