// Whole programs from start to exit: the driver runs the lifecycle application, watches its
// windows and output, and acts on it as a user, another client or a window manager would.

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

using Program = ApplicationTest;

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
    Client.SendCloseRequest(Client.WaitForWindow("One"));
    Client.SendCloseRequest(Client.WaitForWindow("Two"));
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ApiMain two\nready\nquit One\nquit Two\nApiEnd\n"
                                 "display at start not open, at end closed\n");
}

TEST_F(Program, closing_the_last_window_ends_the_program) {
    auto program = Start("two");
    const Window one = Client.WaitForWindow("One");
    const Window two = Client.WaitForWindow("Two");
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);

    Client.SendCloseRequest(one);
    ASSERT_TRUE(program->WaitForOutput("quit One\n"));
    EXPECT_TRUE(Client.WaitForWindowGone(one));
    EXPECT_TRUE(program->Running());
    EXPECT_TRUE(Client.Viewable(two));

    Client.SendCloseRequest(two);
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ApiMain two\nready\nquit One\nquit Two\nApiEnd\n");
}

TEST_F(Program, a_window_destroyed_by_another_client_ends_the_program_cleanly) {
    auto program = Start("two");
    const Window one = Client.WaitForWindow("One");
    const Window two = Client.WaitForWindow("Two");
    Client.DestroyWindow(one);
    ASSERT_TRUE(program->WaitForOutput("quit One\n"));
    Client.DestroyWindow(two);
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ApiMain two\nready\nquit One\nquit Two\nApiEnd\n");
}

TEST_F(Program, terminate_closes_all_three_windows_and_ends_the_program) {
    auto program = Start("terminate");
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(),
              "ApiMain terminate\nready\nterminate\nquit Three\nquit Two\nquit One\nApiEnd\n");
}

TEST_F(Program, a_close_request_during_ApiMain_is_handled_by_the_pump) {
    auto program = Launch("close-during-ApiMain");
    ASSERT_TRUE(program->WaitForOutput("waiting\n", 10000));
    Client.SendCloseRequest(Client.WaitForWindow("One"));
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ApiMain close-during-ApiMain\nwaiting\nquit One\nApiEnd\n"
                                 "closed during ApiMain\nready\n");
}

TEST_F(Program, a_series_of_exposures_refreshes_once) {
    auto program = Start("refresh");
    const Window one = Client.WaitForWindow("One");
    for (int count : {2, 1, 0}) {
        XEvent event = {};
        event.xexpose.type = Expose;
        event.xexpose.window = one;
        event.xexpose.count = count;
        XSendEvent(Client.Connection(), one, 0, ExposureMask, &event);
    }
    Client.Sync();
    ASSERT_TRUE(program->WaitForOutput("refresh\n"));
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ApiMain refresh\nready\nrefresh\nApiEnd\n");
}

TEST_F(Program, a_window_placed_off_the_screen_does_not_hang_opening) {
    const int64_t started = NowMs();
    auto program = Start("offscreen");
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
        XSelectInput(Client.Connection(), window, StructureNotifyMask);
    }
    ASSERT_TRUE(Client.WaitForEventMask(windows[2], ButtonReleaseMask));
    const Rectangle three = Client.RootGeometry(windows[2]);
    Client.Click(three.x + 10, three.y + 10);
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(),
              "ApiMain exit-with-three\nready\nexiting\n"
              "Attempted to terminated the program with a nonempty window manager\n");
    std::vector<Window> destroyed;
    XEvent event;
    while (XCheckTypedEvent(Client.Connection(), DestroyNotify, &event)) {
        destroyed.push_back(event.xdestroywindow.window);
    }
    EXPECT_EQ(destroyed, (std::vector<Window>{windows[2], windows[1], windows[0]}));
}

TEST_F(Program, without_a_display_the_program_says_so_and_ends_with_status_1) {
    auto program = Launch("none", {{"DISPLAY", ":4242"}});
    ASSERT_TRUE(program->WaitForExit(5000));
    EXPECT_EQ(program->ExitStatus(), 1);
    EXPECT_EQ(program->Errors(), "ERROR opening display [:4242]\n");
    EXPECT_EQ(program->Output(), "");
}

TEST_F(Program, Scale44_a_click_reaches_the_callback_in_centimetres_on_release) {
    auto program = Start("click");
    const Window one = Client.WaitForWindow("One");
    ASSERT_TRUE(Client.WaitForEventMask(one, ButtonPressMask | ButtonReleaseMask));
    const Rectangle area = Client.RootGeometry(one);
    Client.MoveTo(area.x + 44, area.y + 88);
    Client.Press(1);
    SleepMs(100);
    EXPECT_EQ(program->Output(), "ApiMain click\nready\n");
    Client.Release(1);
    ASSERT_TRUE(program->WaitForOutput("click 1 2\n"));
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

TEST_F(Program, a_click_callback_set_before_opening_still_gets_clicks) {
    auto program = Start("click-before-open");
    const Window one = Client.WaitForWindow("One");
    ASSERT_TRUE(Client.WaitForEventMask(one, ButtonPressMask | ButtonReleaseMask));
    const Rectangle area = Client.RootGeometry(one);
    Client.Click(area.x + 35, area.y + 70);
    ASSERT_TRUE(program->WaitForOutput("click 1 2\n"));
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

// Run with openbox; the test client's construction has waited until it manages the screen.
class WithWindowManager : public Program {};

TEST_F(WithWindowManager, the_close_button_closes_windows_one_after_the_other) {
    auto program = Start("two");
    const Window one = Client.WaitForWindow("One");
    const Window two = Client.WaitForWindow("Two");
    Client.AskWindowManagerToClose(one);
    ASSERT_TRUE(program->WaitForOutput("quit One\n"));
    EXPECT_TRUE(program->Running());
    Client.AskWindowManagerToClose(two);
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ApiMain two\nready\nquit One\nquit Two\nApiEnd\n");
}

TEST_F(WithWindowManager, a_resize_by_the_window_manager_is_reported_in_centimetres) {
    auto program = Start("geometry");
    const Window one = Client.WaitForWindow("One");
    ASSERT_TRUE(program->WaitForOutput("geometry 6.000000 4.000000\n"));
    Client.AskWindowManagerToMoveResize(one, 100, 100, 280, 175);
    EXPECT_TRUE(program->WaitForOutput("geometry 8.000000 5.000000\n")) << program->Output();
    Client.AskWindowManagerToClose(one);
    ExpectCleanExit(*program);
}

} // namespace
