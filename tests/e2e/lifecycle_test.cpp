// Whole programs from start to exit: the driver runs the lifecycle application, watches its
// windows and output, and acts on it as a user, another client or a window manager would.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Drives the lifecycle application's windows and checks how the program ended.
class Program : public ApplicationTest {
protected:
    // Closes the windows of these titles one after the other with close. Each in turn must
    // go, with its quit callback run, while the program and the windows still open go on.
    void CloseInTurn(ChildProcess& program, const std::vector<std::string>& titles,
                     void (XClient::*close)(Window) const = &XClient::SendCloseRequest) {
        // All windows are looked up before the first is closed, so a window that never opened
        // fails the test here and not halfway through the closing.
        std::vector<Window> windows;
        for (const std::string& title : titles) {
            windows.push_back(Client.WaitForWindow(title));
            ASSERT_NE(windows.back(), 0u) << title;
        }
        // Stops one short of the end, because the program may end with its last window and could
        // then not be checked as running. For "One" and "Two" the loop closes One and checks that
        // Two is still on the screen. Writing i + 1 < size also keeps an empty list from wrapping
        // below zero.
        for (size_t i = 0; i + 1 < windows.size(); ++i) {
            (Client.*close)(windows[i]);
            ASSERT_TRUE(program.WaitForOutput("quit " + titles[i] + "\n")) << program.Output();
            EXPECT_TRUE(Client.WaitForWindowGone(windows[i]));
            EXPECT_TRUE(program.Running());
            for (size_t j = i + 1; j < windows.size(); ++j) {
                EXPECT_TRUE(Client.Viewable(windows[j])) << titles[j];
            }
        }
        // The last close is sent without waiting for its effect; the caller must follow with a
        // check of the program's end, such as ExpectEnd.
        if (!windows.empty()) {
            (Client.*close)(windows.back());
        }
    }
    // A clean end, after exactly this output.
    void ExpectEnd(ChildProcess& program, const std::string& output) {
        // The exit is awaited first, since only then is the output complete enough to compare in
        // full.
        ExpectCleanExit(program);
        EXPECT_EQ(program.Output(), output);
    }
    // Waits until the window takes clicks, and returns its inner area in root coordinates.
    Rectangle Clickable(Window window) {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one. After a failure the test goes on with whatever
        // geometry it gets.
        EXPECT_TRUE(Client.WaitForEventMask(window, ButtonPressMask | ButtonReleaseMask));
        return Client.RootGeometry(window);
    }
};

// The output common to the tests that close One and then Two. Those that expect more after ApiEnd
// append their line to it.
const char* const TwoClosed = "ApiMain two\nready\nquit One\nquit Two\nApiEnd\n";

TEST_F(Program, an_application_without_windows_ends_at_once_without_ApiEnd_and_with_a_hint) {
    auto program = Start("none");
    ASSERT_TRUE(program->WaitForExit(5000));
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_EQ(program->Output(), "ApiMain none\nready\n");
    EXPECT_EQ(program->Errors(),
              "Quillby hint: ApiMain returned with no window open, so the program ends now: open "
              "one in ApiMain, for example w.Open().\n");
}

TEST_F(Program, the_window_manager_comes_after_every_static_object_and_goes_before_them) {
    auto program = Start("two", {{"QUILLBY_REPORT_ORDER", "1"}});
    CloseInTurn(*program, {"One", "Two"});
    ExpectEnd(*program, std::string(TwoClosed) + "display at start not open, at end closed\n");
}

TEST_F(Program, a_window_closed_after_the_window_manager_has_gone_ends_the_program_cleanly) {
    auto program = Start("two", {{"QUILLBY_CLOSE_AT_END", "1"}});
    CloseInTurn(*program, {"One", "Two"});
    ExpectEnd(*program, std::string(TwoClosed) + "closed One at the end\n");
}

// One way in which a user or another client closes a window.
struct Closing {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must be unique within its suite.
    const char* name;
    void (XClient::*close)(Window) const;
};

// GoogleTest finds this by the argument's type and prints the name in its messages; without it the
// parameter would appear as raw bytes.
void PrintTo(const Closing& closing, std::ostream* out) {
    *out << closing.name;
}

// Takes the helpers from Program and the way of closing from the parameter, so the one test body
// below serves both with and without a window manager.
class ClosingInTurn : public Program, public testing::WithParamInterface<Closing> {};

TEST_P(ClosingInTurn, closing_the_last_window_ends_the_program) {
    auto program = Start("two");
    CloseInTurn(*program, {"One", "Two"}, GetParam().close);
    ExpectEnd(*program, TwoClosed);
}

const auto ClosingName = [](const testing::TestParamInfo<Closing>& closing) {
    return std::string(closing.param.name);
};

INSTANTIATE_TEST_SUITE_P(Program, ClosingInTurn,
                         testing::Values(Closing{"by_close_requests", &XClient::SendCloseRequest},
                                         Closing{"when_another_client_destroys_the_windows",
                                                 &XClient::DestroyWindow}),
                         ClosingName);

TEST_F(Program, terminate_closes_all_three_windows_and_ends_the_program) {
    // The test sends no close request: the windows go by the program's own doing, the newest
    // first, each with its quit line before ApiEnd.
    auto program = Start("terminate");
    ExpectEnd(*program,
              "ApiMain terminate\nready\nterminate\nquit Three\nquit Two\nquit One\nApiEnd\n");
}

TEST_F(Program, a_close_request_during_ApiMain_is_handled_by_the_pump) {
    // The close has to arrive while ApiMain is still running, so the test acts on "waiting";
    // "ready" comes last in the expected output, after even ApiEnd.
    auto program = Launch("close-during-ApiMain");
    ASSERT_TRUE(program->WaitForOutput("waiting\n", 10000));
    Client.SendCloseRequest(Client.WaitForWindow("One"));
    ExpectEnd(*program, "ApiMain close-during-ApiMain\nwaiting\nquit One\nApiEnd\n"
                        "closed during ApiMain\nready\n");
}

TEST_F(Program, a_series_of_exposures_refreshes_once) {
    auto program = Start("refresh");
    const Window one = Client.WaitForWindow("One");
    // The count of an Expose event says how many more follow in its series, so 2, 1, 0 is one
    // whole series, and only the 0 completes it. The expected output holds a single "refresh" for
    // the three events.
    for (int count : {2, 1, 0}) {
        Client.SendExpose(one, count);
    }
    Client.Sync();
    ASSERT_TRUE(program->WaitForOutput("refresh\n"));
    Client.SendCloseRequest(one);
    ExpectEnd(*program, "ApiMain refresh\nready\nrefresh\nApiEnd\n");
}

TEST_F(Program, a_window_placed_off_the_screen_does_not_hang_opening) {
    // Taken before the start, so that the limit of 9 s covers the opening of the window, which is
    // where a hang would show.
    const int64_t started = NowMs();
    // The hint that the window is off the screen has a test of its own.
    auto program = Start("offscreen", {{"QUILLBY_HINTS", "0"}});
    EXPECT_LT(NowMs() - started, 9000);
    EXPECT_NE(program->Output().find("opened 1 after"), std::string::npos) << program->Output();
    Client.SendCloseRequest(Client.WaitForWindow("One"));
    ExpectCleanExit(*program);
}

TEST_F(Program, leaving_with_windows_open_closes_them_newest_first_with_one_warning) {
    auto program = Start("exit-with-three");
    Window windows[3] = {Client.WaitForWindow("One"), Client.WaitForWindow("Two"),
                         Client.WaitForWindow("Three")};
    for (Window window : windows) {
        ASSERT_NE(window, 0u);
        // The server reports a window's end only to clients that asked for it, so this must come
        // before the click that makes the program leave.
        XSelectInput(Client.Connection(), window, StructureNotifyMask);
    }
    const Rectangle three = Clickable(windows[2]);
    Client.Click(three.x + 10, three.y + 10);
    ExpectEnd(*program, "ApiMain exit-with-three\nready\nexiting\n"
                        "Attempted to terminated the program with a nonempty window manager\n");
    std::vector<Window> destroyed;
    XEvent event;
    // Takes only the DestroyNotify events, in the order they arrived, and leaves other kinds in
    // the queue. ExpectEnd has already waited for the exit, so the windows have gone by now.
    while (XCheckTypedEvent(Client.Connection(), DestroyNotify, &event)) {
        destroyed.push_back(event.xdestroywindow.window);
    }
    EXPECT_EQ(destroyed, (std::vector<Window>{windows[2], windows[1], windows[0]}));
}

TEST_F(Program, without_a_display_the_program_says_so_and_ends_with_status_1) {
    // The variable is changed for the launched program alone; the test's own client keeps its
    // connection.
    auto program = Launch("none", {{"DISPLAY", ":4242"}});
    ASSERT_TRUE(program->WaitForExit(5000));
    EXPECT_EQ(program->ExitStatus(), 1);
    EXPECT_EQ(program->Errors(), "ERROR opening display [:4242]\n");
    // Not even the "ApiMain none" line may appear: the program must end before ApiMain runs.
    EXPECT_EQ(program->Output(), "");
}

TEST_F(Program, Scale44_a_click_reaches_the_callback_in_centimetres_on_release) {
    auto program = Start("click");
    const Window one = Client.WaitForWindow("One");
    const Rectangle area = Clickable(one);
    // Pressed at (2 cm, 3 cm), released at (1 cm, 2 cm): one click, where it was let go.
    Client.MoveTo(area.x + 88, area.y + 132);
    Client.Press(1);
    Client.MoveTo(area.x + 44, area.y + 88);
    Client.Release(1);
    ASSERT_TRUE(program->WaitForOutput("click 1 2\n"));
    Client.SendCloseRequest(one);
    ExpectEnd(*program, "ApiMain click\nready\nclick 1 2\nApiEnd\n");
}

TEST_F(Program, a_click_callback_set_before_opening_still_gets_clicks) {
    auto program = Start("click-before-open");
    const Window one = Client.WaitForWindow("One");
    const Rectangle area = Clickable(one);
    // Here 35 pixels make a centimetre, so 35 and 70 give "click 1 2".
    Client.Click(area.x + 35, area.y + 70);
    ASSERT_TRUE(program->WaitForOutput("click 1 2\n"));
    Client.SendCloseRequest(one);
    ExpectEnd(*program, "ApiMain click-before-open\nready\nclick 1 2\nApiEnd\n");
}

TEST_F(Program, a_frame_drawn_by_a_timer_callback_reaches_the_window_whole) {
    auto program = Start("animation");
    const Window one = Client.WaitForWindow("One");
    ASSERT_NE(one, 0u);
    const unsigned long red = Client.NamedPixel("red1");
    const unsigned long blue = Client.NamedPixel("blue1");
    int redFrames = 0;
    int blueFrames = 0;
    int mixed = 0;
    for (int photo = 0; photo < 500; ++photo) {
        const Image image = Client.Capture(one);
        const int redPixels = image.Count(red);
        const int bluePixels = image.Count(blue);
        // A photograph counts as a frame only if every pixel has the one colour.
        redFrames += redPixels == image.width * image.height ? 1 : 0;
        blueFrames += bluePixels == image.width * image.height ? 1 : 0;
        mixed += redPixels != 0 && bluePixels != 0 ? 1 : 0;
    }
    EXPECT_EQ(mixed, 0);
    // Stricter than the check for mixed frames: a photograph half red and half background has no
    // blue, so it is not mixed, but it is in neither count and the sum falls short of 500.
    EXPECT_EQ(redFrames + blueFrames, 500);
    // The photographs caught the animation running, not one frame 500 times.
    EXPECT_GT(redFrames, 0);
    EXPECT_GT(blueFrames, 0);
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

// Run with openbox; the test client's construction has waited until it manages the screen.
class WithWindowManager : public Program {};

// Runs the test of ClosingInTurn once more under a prefix of its own, so that it can be selected
// by name for the runs with a window manager.
INSTANTIATE_TEST_SUITE_P(WithWindowManager, ClosingInTurn,
                         testing::Values(Closing{"with_the_close_button",
                                                 &XClient::AskWindowManagerToClose}),
                         ClosingName);

TEST_F(WithWindowManager, a_resize_by_the_window_manager_is_reported_in_centimetres) {
    auto program = Start("geometry");
    const Window one = Client.WaitForWindow("One");
    ASSERT_TRUE(program->WaitForOutput("geometry 6.000000 4.000000\n"));
    // The new size of 280 by 175 pixels is 8 by 5 cm at 35 pixels to the centimetre. It differs
    // from the first 6 by 4 in both directions, so a report of the old size cannot pass.
    Client.AskWindowManagerToMoveResize(one, 100, 100, 280, 175);
    EXPECT_TRUE(program->WaitForOutput("geometry 8.000000 5.000000\n")) << program->Output();
    Client.AskWindowManagerToClose(one);
    ExpectCleanExit(*program);
}

} // namespace
