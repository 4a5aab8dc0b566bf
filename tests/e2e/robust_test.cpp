// The toolkit against other clients: windows and alerts destroyed under it, forged events, a
// window manager that frames, moves or dies. Each case runs the robust application.
#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

class OtherClients : public ApplicationTest {
protected:
    void CloseWindowTitled(const std::string& title) {
        const Window window = Client.WaitForWindow(title);
        ASSERT_NE(window, 0u);
        Client.SendCloseRequest(window);
    }
    // The window's outer corner on the screen, as the server has it now.
    std::string ServerPosition(Window window) {
        const Rectangle area = Client.RootGeometry(window);
        const int border = Client.BorderWidth(window);
        return "position " + std::to_string(area.x - border) + " " +
               std::to_string(area.y - border) + "\n";
    }
    // Waits until the program has reported the place the server gives the window.
    bool ReportsServerPosition(ChildProcess& program, Window window) {
        return WaitUntil(
            [&] {
                const std::string& output = program.Output();
                const std::string expected = ServerPosition(window);
                return output.size() >= expected.size() &&
                       output.compare(output.size() - expected.size(), expected.size(), expected) ==
                           0;
            },
            5000);
    }
};

size_t Lines(const std::string& text, const std::string& start) {
    size_t found = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        found += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return found;
}

struct DestroyCase {
    const char* scenario;
    int delayMs;
};

class DestroyedWhileDrawing : public OtherClients,
                              public testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyedWhileDrawing, the_window_closes_through_the_usual_path_without_an_x_error) {
    auto program = Start(GetParam().scenario);
    const Window window = Client.WaitForWindow("One");
    ASSERT_NE(window, 0u);
    SleepMs(GetParam().delayMs);
    Client.DestroyWindow(window);
    ASSERT_TRUE(program->WaitForOutput("ApiEnd\n")) << program->Errors();
    EXPECT_EQ(Lines(program->Output(), "quit One"), 1u);
    ExpectCleanExit(*program);
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedWhileDrawing,
                         testing::Values(DestroyCase{"draw-timer", 0}, DestroyCase{"draw-timer", 7},
                                         DestroyCase{"draw-timer", 30},
                                         DestroyCase{"draw-timer", 100},
                                         DestroyCase{"draw-in-ApiMain", 0},
                                         DestroyCase{"draw-in-ApiMain", 13},
                                         DestroyCase{"draw-in-ApiMain", 60}));

TEST_F(OtherClients, a_backing_pixmap_freed_by_another_client_closes_its_window) {
    auto program = Start("draw-timer");
    const Window window = Client.WaitForWindow("One");
    ASSERT_NE(window, 0u);
    // The backing pixmap is the next resource the toolkit made after the window: a pixmap
    // of the screen's size.
    const unsigned long pixmap = window + 1;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ASSERT_NE(
        XGetGeometry(Client.Connection(), pixmap, &root, &x, &y, &width, &height, &border, &depth),
        0);
    ASSERT_EQ(static_cast<int>(width), Client.ScreenWidth());
    ASSERT_EQ(static_cast<int>(height), Client.ScreenHeight());
    XFreePixmap(Client.Connection(), pixmap);
    Client.Sync();
    ASSERT_TRUE(program->WaitForOutput("ApiEnd\n")) << program->Errors();
    EXPECT_EQ(Lines(program->Output(), "quit One"), 1u);
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, a_destroy_notification_naming_another_window_closes_nothing) {
    auto program = Start("click");
    const Window one = Client.WaitForWindow("One");
    const Window two = Client.WaitForWindow("Two");
    ASSERT_NE(one, 0u);
    XEvent destroyed = {};
    destroyed.xdestroywindow.type = DestroyNotify;
    destroyed.xdestroywindow.event = one;
    destroyed.xdestroywindow.window = two;
    XSendEvent(Client.Connection(), one, 0, StructureNotifyMask, &destroyed);
    Client.Sync();
    ASSERT_TRUE(Client.WaitForEventMask(one, ButtonReleaseMask));
    const Rectangle area = Client.RootGeometry(one);
    Client.Click(area.x + 35, area.y + 35);
    ASSERT_TRUE(program->WaitForOutput("click 1 1\n")) << program->Output();
    EXPECT_EQ(Lines(program->Output(), "quit"), 0u);
    Client.SendCloseRequest(one);
    Client.SendCloseRequest(two);
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, a_timer_that_opens_and_closes_windows_keeps_the_queue_bounded) {
    auto program = Launch("churn");
    ASSERT_TRUE(program->WaitForExit(30000)) << program->Output();
    const std::string& output = program->Output();
    const size_t at = output.find("queue ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stoi(output.substr(at + 6)), 50) << output;
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, closing_a_window_whose_close_request_is_queued_closes_it_for_good) {
    auto program = Start("close-queued");
    const Window window = Client.WaitForWindow("One");
    ASSERT_NE(window, 0u);
    Client.SendCloseRequest(window);
    ASSERT_TRUE(program->WaitForOutput("open 1\n")) << program->Output();
    EXPECT_NE(program->Output().find("close 0\n"), std::string::npos) << program->Output();
    ASSERT_TRUE(Client.WaitForWindowGone(window));
    CloseWindowTitled("One");
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, nothing_pumps_before_main) {
    auto program = Start("before-main");
    EXPECT_NE(program->Output().find("early status 0\n"), std::string::npos) << program->Output();
    CloseWindowTitled("One");
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, an_error_of_the_programs_own_keeps_xlibs_report_and_ending) {
    auto program = Start("foreign-error");
    ASSERT_TRUE(program->WaitForExit(5000));
    EXPECT_EQ(program->ExitStatus(), 1);
    EXPECT_NE(program->Errors().find("X Error of failed request"), std::string::npos);
    EXPECT_EQ(program->Output().find("not ended"), std::string::npos);
}

// Under a reparenting window manager: after a resize through the manager and a move of the
// frame by another client, GetPosition gives the place the server has.
TEST_F(OtherClients, get_position_follows_the_window_on_the_screen) {
    auto program = Start("position");
    const Window window = Client.WaitForWindow("One");
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(ReportsServerPosition(*program, window)) << program->Output();
    Client.AskWindowManagerToMoveResize(window, 300, 200, 260, 190);
    WaitUntil([&] { return Client.Geometry(window).width == 260; }, 5000);
    EXPECT_TRUE(ReportsServerPosition(*program, window))
        << program->Output() << "server: " << ServerPosition(window);
    Window frame = window;
    while (Client.Parent(frame) != Client.Root() && Client.Parent(frame) != 0) {
        frame = Client.Parent(frame);
    }
    XMoveWindow(Client.Connection(), frame, 120, 140);
    Client.Sync();
    EXPECT_TRUE(ReportsServerPosition(*program, window))
        << program->Output() << "server: " << ServerPosition(window);
    Client.SendCloseRequest(window);
    ExpectCleanExit(*program);
}

} // namespace
