// The examples as a user plays them: the paint program draws along a drag, the arrow game
// steers its square with the arrow keys, scores, and ends on Escape, and so does the guide's
// program of docs/keys.md; the ship game flies while an arrow is held, aims at the pointer,
// fires and changes speed with the wheel. Runs without and
// with a window manager, on a 1024 × 768 screen (35 pixels a centimetre).
#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Input.h"
#include "Process.h"
#include "XClient.h"

namespace {

class Examples : public testing::Test {
protected:
    std::unique_ptr<ChildProcess> Run(const char* path) {
        return std::make_unique<ChildProcess>(path, std::map<std::string, std::string>{});
    }
    void MoveIn(Window window, int x, int y) {
        const Rectangle area = Client.RootGeometry(window);
        Client.MoveTo(area.x + x, area.y + y);
    }
    // A drag from left to right along the row, in steps of 20 pixels, each step once the
    // program has drawn up to it, as a hand moves a pen.
    void DragAlong(Window window, unsigned long colour, int y, int fromX, int toX) {
        MoveIn(window, fromX, y);
        Client.Press(1);
        for (int x = fromX + 20; x <= toX; x += 20) {
            MoveIn(window, x, y);
            EXPECT_TRUE(WaitUntil([&] { return Client.PixelAt(window, x - 2, y) == colour; }, 5000))
                << x;
        }
        Client.Release(1);
    }
    int Count(Window window, unsigned long pixel, const Rectangle& area) {
        return Client.Capture(window).Count(pixel, area);
    }
    void ExpectEndedWell(ChildProcess& program) {
        ASSERT_TRUE(program.WaitForExit(5000)) << program.Output();
        EXPECT_EQ(program.ExitStatus(), 0);
        EXPECT_EQ(program.Errors(), "");
    }
    XClient Client;
};

TEST_F(Examples, paint_draws_along_each_drag_and_clears_on_c) {
    auto program = Run(QUILLBY_PAINT_APP);
    const Window canvas = WaitForListeningWindow(Client, "Paint", ButtonMotionMask | KeyPressMask);
    ASSERT_NE(canvas, 0u);
    const unsigned long blue = Client.NamedPixel("blue1");
    DragAlong(canvas, blue, 100, 40, 300);
    // From the first place the drag reports to its last, the whole row is blue.
    EXPECT_EQ(Count(canvas, blue, {57, 100, 240, 1}), 240);
    DragAlong(canvas, blue, 250, 40, 300);
    EXPECT_EQ(Count(canvas, blue, {57, 250, 240, 1}), 240);
    // Letting the button go lifts the pen: nothing joins the two strokes.
    EXPECT_EQ(Count(canvas, blue, {0, 110, 490, 130}), 0);

    ASSERT_TRUE(WaitForKeyboard(Client, canvas));
    ASSERT_TRUE(TypeKeysym(Client, "c"));
    EXPECT_TRUE(WaitUntil([&] { return Count(canvas, blue, {0, 0, 490, 350}) == 0; }, 5000));
    Client.SendCloseRequest(canvas);
    ExpectEndedWell(*program);
}

TEST_F(Examples, the_arrow_game_steers_scores_and_ends_on_escape) {
    auto program = Run(QUILLBY_ARROW_APP);
    const Window field = WaitForListeningWindow(Client, "Arrow Game", KeyPressMask);
    ASSERT_NE(field, 0u);
    const unsigned long red = Client.NamedPixel("red1");
    const unsigned long green = Client.NamedPixel("green1");
    auto square = [&] { return Client.Capture(field).Bounds(red); };
    auto dot = [&] { return Client.Capture(field).Bounds(green); };
    ASSERT_TRUE(WaitUntil([&] { return square().width > 0 && dot().width > 0; }, 5000));
    EXPECT_EQ(square().x, 35);
    EXPECT_EQ(square().y, 140);
    EXPECT_EQ(dot().x, 8 * 35);

    ASSERT_TRUE(WaitForKeyboard(Client, field));
    for (const char* key : {"Down", "Up", "Right", "Right"}) {
        ASSERT_TRUE(TypeKeysym(Client, key));
    }
    EXPECT_TRUE(WaitUntil([&] { return square().x == 70 && square().y == 140; }, 5000));
    // Twelve more steps to the right reach the dot at 8 cm: it moves on to (2, 7) cm.
    for (int step = 0; step < 12; ++step) {
        ASSERT_TRUE(TypeKeysym(Client, "Right"));
    }
    EXPECT_TRUE(WaitUntil([&] { return dot().x == 2 * 35 && dot().y == 7 * 35; }, 5000));

    ASSERT_TRUE(TypeKeysym(Client, "Escape"));
    ExpectEndedWell(*program);
}

TEST_F(Examples, the_ship_game_flies_while_an_arrow_is_held_aims_fires_and_speeds_up) {
    auto program = Run(QUILLBY_SHIP_APP);
    const Window space = WaitForListeningWindow(
        Client, "Ship Game", KeyReleaseMask | PointerMotionMask | ButtonPressMask);
    ASSERT_NE(space, 0u);
    const unsigned long blue = Client.NamedPixel("blue1");
    const unsigned long yellow = Client.NamedPixel("yellow1");
    const unsigned long green = Client.NamedPixel("green1");
    auto ship = [&] { return Client.Capture(space).Bounds(blue); };
    auto bar = [&] { return Client.Capture(space).Bounds(green).width; };
    // The rock straight above the ship's start, at (7, 1.5) cm, and the one at (2, 2) cm.
    auto rockAbove = [&] { return Count(space, yellow, {220, 35, 50, 35}); };
    auto rockLeft = [&] { return Count(space, yellow, {52, 52, 36, 36}); };
    ASSERT_TRUE(WaitUntil([&] { return ship().width > 0 && rockAbove() > 0; }, 5000));

    // The wheel: two steps away from the user, one back; each is half a centimetre of bar.
    MoveIn(space, 245, 175);
    const int slow = bar();
    for (int button : {4, 4, 5}) {
        Client.Press(button);
        Client.Release(button);
    }
    EXPECT_TRUE(WaitUntil([&] { return std::abs(bar() - (slow + 17)) <= 1; }, 5000)) << bar();

    // The ship points at the mouse: above it, it is taller than wide; to its right, wider.
    EXPECT_TRUE(WaitUntil([&] { return ship().height > ship().width; }, 5000));
    MoveIn(space, 420, 210);
    EXPECT_TRUE(WaitUntil([&] { return ship().width > ship().height; }, 5000));

    // It flies while the arrow is held, and stops when it is let go.
    ASSERT_TRUE(WaitForKeyboard(Client, space));
    MoveIn(space, 420, 210);
    const int start = ship().x;
    ASSERT_TRUE(PressKeysym(Client, "Right", true));
    const bool flew = WaitUntil([&] { return ship().x > start + 35; }, 5000);
    PressKeysym(Client, "Right", false);
    EXPECT_TRUE(flew);
    SleepMs(100);
    const int stopped = ship().x;
    SleepMs(200);
    EXPECT_EQ(ship().x, stopped);

    // The right button brings the ship to the mouse; letting go of space fires at the rock
    // the mouse points at, and so does the left button.
    MoveIn(space, 245, 140);
    Client.Press(3);
    Client.Release(3);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(ship().x + ship().width / 2 - 245) <= 2; }, 5000));
    MoveIn(space, 245, 35);
    ASSERT_TRUE(WaitForKeyboard(Client, space));
    MoveIn(space, 245, 35);
    ASSERT_TRUE(TypeKeysym(Client, "space"));
    EXPECT_TRUE(WaitUntil([&] { return rockAbove() == 0; }, 5000));
    EXPECT_GT(rockLeft(), 0);
    MoveIn(space, 70, 70);
    Client.Press(1);
    Client.Release(1);
    EXPECT_TRUE(WaitUntil([&] { return rockLeft() == 0; }, 5000));

    ASSERT_TRUE(TypeKeysym(Client, "Escape"));
    ExpectEndedWell(*program);
}

TEST_F(Examples, the_guide_program_dots_a_drag_and_ends_on_escape) {
    auto program = Run(QUILLBY_GUIDE_APP);
    const Window board =
        WaitForListeningWindow(Client, "Keys and dragging", ButtonMotionMask | KeyPressMask);
    ASSERT_NE(board, 0u);
    DragAlong(board, Client.NamedPixel("red1"), 150, 40, 200);
    ASSERT_TRUE(WaitForKeyboard(Client, board));
    ASSERT_TRUE(TypeKeysym(Client, "Escape"));
    ExpectEndedWell(*program);
}

TEST_F(Examples, pairs_shows_a_matching_pair_and_turns_back_two_that_differ) {
    // The program finds its pictures in the current folder, which it inherits.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(QUILLBY_PAIRS_FOLDER), 0);
    auto program = Run(QUILLBY_PAIRS_APP);
    ASSERT_EQ(chdir(here), 0);
    const Window table = WaitForListeningWindow(Client, "Pairs", ButtonReleaseMask);
    ASSERT_NE(table, 0u);
    // The cards' places in pixels, 2.5 cm x 3.5 cm, four to a row from (0.5, 0.5) cm.
    const auto card = [](int n) {
        return Rectangle{17 + (n % 4) * 105, 17 + (n / 4) * 140, 87, 122};
    };
    const unsigned long face = 0xFFFFF0; // the faces' cream, none of the back's colours
    const auto showsFace = [&](int n) { return Count(table, face, card(n)) > 3000; };
    // Clicks the card until it shows its face: a click on a face-up card does nothing, and a
    // window manager may still be placing the window when the first one goes out.
    const auto turn = [&](int n) {
        return WaitUntil(
            [&] {
                const Rectangle area = Client.RootGeometry(table);
                Client.Click(area.x + card(n).x + 40, area.y + card(n).y + 60);
                return WaitUntil([&] { return showsFace(n); }, 500);
            },
            5000);
    };
    ASSERT_TRUE(WaitUntil([&] { return Count(table, face, {0, 0, 455, 280}) == 0; }, 5000));
    // Cards 0 and 5 are the two suns; 1 and 2 a moon and a star.
    ASSERT_TRUE(turn(0));
    ASSERT_TRUE(turn(5));
    ASSERT_TRUE(turn(1));
    ASSERT_TRUE(turn(2));
    ASSERT_TRUE(turn(3));
    EXPECT_TRUE(WaitUntil([&] { return !showsFace(1) && !showsFace(2); }, 5000));
    EXPECT_TRUE(showsFace(0) && showsFace(5) && showsFace(3));
    Client.SendCloseRequest(table);
    ExpectEndedWell(*program);
}

} // namespace
