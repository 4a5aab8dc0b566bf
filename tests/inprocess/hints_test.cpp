// The hints the drawing operations give: their lines, once per operation and kind, and what
// the operations still do. The HintsOff cases run with QUILLBY_HINTS=0.
#include <cmath>
#include <functional>
#include <limits>

#include "InProcess.h"
#include "Toolkit.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// An open window and one that is never opened.
class HintedWindows : public testing::Test {
protected:
    // A fatal assertion here makes GoogleTest skip the test body but still run TearDown, so
    // TearDown has to cope with a Canvas that did not open.
    void SetUp() override { ASSERT_EQ(Canvas.Open(), WindowOpen); }
    void TearDown() override {
        // Close is called only on an open window, which covers a failed SetUp. Never needs no such
        // step, as nothing opens it.
        if (Canvas.GetStatus() == WindowOpen) {
            Canvas.Close();
        }
        // Runs after the close, so events left from one test are not met by the next.
        DiscardToolkitEvents();
    }
    SimpleWindow Canvas{"Canvas", 10.0f, 8.0f, Position(1.0f, 1.0f)};
    SimpleWindow Never{"Never", 4.0f, 3.0f, Position(1.0f, 1.0f)};
};

// One row of the table below: a label for failure messages, the action that makes the mistake, and
// the hint expected without its prefix and newline, which the loop adds.
struct HintCase {
    const char* mistake;
    // Must be repeatable, because the loop runs it twice. Both windows come in as arguments, so
    // the lambdas capture nothing.
    std::function<void(SimpleWindow& open, SimpleWindow& never)> make;
    const char* line;
};

// Each case is the first of its operation and kind, so each gives its hint once.
TEST_F(HintedWindows, each_mistake_gives_one_line_once_per_operation_and_kind) {
    // Operations may recur as long as the kind differs: RenderRectangle appears with a nan corner,
    // reversed corners and an unknown colour. A new row that repeats a pair would get no line and
    // fail its first expectation.
    const HintCase cases[] = {
        {"text that is not UTF-8",
         [](SimpleWindow& w, SimpleWindow&) {
             // E9 opens a three-byte UTF-8 sequence but a space follows, and FF never occurs in
             // UTF-8. Two bad sequences still give one line. The space also ends the hex escape.
             w.RenderText(Position(2.0f, 2.0f), "caf\xE9 \xFF", Black, White);
         },
         "RenderText was given text that is not UTF-8: each bad byte sequence is drawn as U+FFFD "
         "(a question mark in a diamond); save the program's source file as UTF-8."},
        {"a nan corner",
         [](SimpleWindow& w, SimpleWindow&) {
             // One nan among the four coordinates is enough for the hint.
             w.RenderRectangle(Position(NaN, 1.0f), Position(2.0f, 2.0f), Red, false);
         },
         "RenderRectangle was given nan centimetres: give it finite numbers (a division by zero "
         "makes inf or nan)."},
        {"a second corner left of and above the first",
         [](SimpleWindow& w, SimpleWindow&) {
             // Both coordinates shrink, x from 4 to 1 and y from 3 to 1.5. Since y grows
             // downwards, the line says "left of and above".
             w.RenderRectangle(Position(4.0f, 3.0f), Position(1.0f, 1.5f), Red, false);
         },
         "RenderRectangle's second corner (1, 1.5) is left of and above the first (4, 3): give "
         "the upper-left corner first."},
        {"a second corner above the first",
         [](SimpleWindow& w, SimpleWindow&) {
             // Only y shrinks here, from 3 to 1, while x grows from 1 to 4, so the line says
             // "above" alone.
             w.RenderEllipse(Position(1.0f, 3.0f), Position(4.0f, 1.0f), Blue, true);
         },
         "RenderEllipse's second corner (4, 1) is above the first (1, 3): give the upper-left "
         "corner first."},
        {"an unknown fill",
         [](SimpleWindow& w, SimpleWindow&) {
             w.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), color(9), true);
         },
         "RenderRectangle was given color(9), which is none of the eight, and draws nothing: use "
         "Black, White, Red, Green, Blue, Yellow, Cyan or Magenta."},
        {"an unknown text colour",
         [](SimpleWindow& w, SimpleWindow&) {
             // The bad colour is the last argument here; the request test further down puts it in
             // the one before.
             w.RenderText(Position(2.0f, 2.0f), "x", Black, color(-1));
         },
         "RenderText was given color(-1), which is none of the eight, and draws nothing: use "
         "Black, White, Red, Green, Blue, Yellow, Cyan or Magenta."},
        {"an infinite thickness",
         [](SimpleWindow& w, SimpleWindow&) {
             w.RenderLine(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Green, Inf);
         },
         "RenderLine was given inf centimetres: give it finite numbers (a division by zero makes "
         "inf or nan)."},
        {"an infinite polygon point",
         [](SimpleWindow& w, SimpleWindow&) {
             // The bad value sits in the middle point, and its minus sign must survive into the
             // hint.
             const std::vector<Position> points{Position(1.0f, 1.0f), Position(-Inf, 2.0f),
                                                Position(2.0f, 1.0f)};
             w.RenderPolygon(points, 3, Yellow, false);
         },
         "RenderPolygon was given -inf centimetres: give it finite numbers (a division by zero "
         "makes inf or nan)."},
        // Erase draws through RenderRectangle, whose reversed corners say nothing of their own.
        {"a negative width to erase",
         [](SimpleWindow& w, SimpleWindow&) { w.Erase(Position(3.0f, 1.0f), -2.0f, 1.0f); },
         "Erase was given a width of -2 cm: give a positive width, measured to the right."},
        {"a negative bitmap height",
         [](SimpleWindow& w, SimpleWindow&) {
             w.DrawBitMap(0, Position(1.0f, 1.0f), Position(1.0f, -0.5f));
         },
         "DrawBitMap was given a height of -0.5 cm: give a positive height, measured downwards."},
        {"a window with a negative height",
         [](SimpleWindow&, SimpleWindow&) { SimpleWindow("Flat", 3.0f, -1.0f, LogicalOrigin); },
         "SimpleWindow was given a height of -1 cm: give a positive height, measured downwards."},
        {"a key name in the wrong case",
         [](SimpleWindow& w, SimpleWindow&) { w.IsKeyDown("left"); },
         "IsKeyDown(\"left\"): no key is named \"left\", so it is never down; did you mean "
         "\"Left\"?"},
        {"the space bar by a name it does not have",
         [](SimpleWindow& w, SimpleWindow&) { w.IsKeyDown("Space"); },
         "IsKeyDown(\"Space\"): no key is named \"Space\", so it is never down; did you mean "
         "\"space\"?"},
        {"a period that is not a number",
         [](SimpleWindow& w, SimpleWindow&) { w.Every(std::nan(""), [] {}); },
         "Every was given nan milliseconds and makes no timer: give it 0 or more (a division by "
         "zero makes inf or nan)."},
        {"a negative delay", [](SimpleWindow& w, SimpleWindow&) { w.After(-5, [] {}); },
         "After was given -5 milliseconds and makes no timer: give it 0 or more (a division by "
         "zero makes inf or nan)."},
        {"drawing on a window never opened",
         [](SimpleWindow&, SimpleWindow& never) {
             // The arguments are sound, so the unopened window is the only mistake.
             never.RenderEllipse(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Blue, false);
         },
         "RenderEllipse on window \"Never\", which was never opened, draws nothing: call its "
         "Open() first."},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.mistake);
        // The comparison is exact, so a second hint from the same call would fail it too.
        EXPECT_EQ(StderrOf([&] { c.make(Canvas, Never); }),
                  std::string("Quillby hint: ") + c.line + "\n");
        // Repeating the mistake must be silent. The "Flat" row builds a new window on each run, so
        // the limit holds across window objects and not per window.
        EXPECT_EQ(StderrOf([&] { c.make(Canvas, Never); }), "");
    }
}

// Case matters for names such as "Left", but both "a" and "A" are accepted, as are " " and
// "space". The table gets a line for "left" and another for "Space", so a hint on one name does
// not silence the next.
TEST_F(HintedWindows, key_names_a_key_answers_to_give_no_hint) {
    for (const char* name :
         {"Left", "a", "A", " ", "space", "Return", "Shift_L", "F1", "é", "ж", "?", "U00E9"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StderrOf([&] { Canvas.IsKeyDown(name); }), "");
    }
}

TEST_F(HintedWindows, an_unknown_colour_makes_no_drawing_request) {
    // Pending work goes out before the serial is read, so it cannot be counted against the calls
    // below.
    FlushToolkit();
    // The serial advances with every request to the server, so an equal value at the end shows
    // that none of the calls in between issued one.
    const unsigned long before = NextRequestSerial();
    Canvas.RenderRectangle(Position(1.0f, 1.0f), Position(2.0f, 2.0f), color(8), false);
    Canvas.RenderEllipse(Position(1.0f, 1.0f), Position(2.0f, 2.0f), color(100), false);
    Canvas.RenderLine(Position(1.0f, 1.0f), Position(2.0f, 2.0f), color(-5), 0.1f);
    Canvas.RenderPolygon(std::vector<Position>{Position(1.0f, 1.0f), Position(2.0f, 2.0f)}, 2,
                         color(8), false);
    Canvas.RenderText(Position(2.0f, 2.0f), "x", color(8), White);
    // These temporaries are given a drawable, and a MessageGraphic with one draws while it is
    // constructed, so no Draw call is needed. Both are destroyed before the serial is read again.
    EllipseGraphic(color(9), Position(1.0f, 1.0f), Position(2.0f, 2.0f),
                   WinManager.GetWindow(&Canvas));
    MessageGraphic("x", color(9), Position(1.0f, 1.0f), Position(2.0f, 2.0f),
                   WinManager.GetWindow(&Canvas));
    EXPECT_EQ(NextRequestSerial(), before);
}

TEST_F(HintedWindows, a_window_opened_once_gives_no_never_opened_hint_after_closing) {
    SimpleWindow once("Once", 4.0f, 3.0f, Position(1.0f, 1.0f));
    ASSERT_EQ(once.Open(), WindowOpen);
    once.Close();
    // RenderLine is used because the table already spends RenderEllipse's never-opened hint; in a
    // shared process that operation would be silent whatever the window's state.
    EXPECT_EQ(
        StderrOf([&] { once.RenderLine(Position(1.0f, 1.0f), Position(2.0f, 2.0f), Black, 0.1f); }),
        "");
}

TEST(HintsOff, no_mistake_gives_a_hint) {
    SimpleWindow never("Never", -4.0f, 3.0f, Position(NaN, 1.0f));
    EXPECT_EQ(StderrOf([&] {
                  // Three mistakes in one call: an unopened window, reversed corners and an
                  // unknown colour.
                  never.RenderRectangle(Position(4.0f, 3.0f), Position(1.0f, 1.0f), color(9),
                                        false);
                  never.Erase(Position(1.0f, 1.0f), -1.0f, Inf);
                  never.IsKeyDown("left");
                  // Switching hints off silences the line only: a nan period is still refused, and
                  // 0 is returned in place of a timer.
                  EXPECT_EQ(never.Every(std::nan(""), [] {}), 0);
              }),
              "");
}

} // namespace
