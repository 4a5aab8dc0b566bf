// The toolkit against other clients: windows and alerts destroyed under it, forged events, a
// window manager that frames, moves or dies. Each case runs the robust application.
#include <csignal>
#include <iostream>
#include <map>
#include <cstdlib>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include <signal.h>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Plays a second X client that interferes with the running application and judges the outcome by
// the lines the program prints. A typical case starts a scenario, finds the window by title,
// disturbs it, waits for a line that proves the program got past the disturbance, and only then
// checks what must not have happened. Windows still open are closed before the exit is checked.
// The forging cases share one seed counter, the two resource cases compare figures the program
// prints before and after its work, and the server case stands outside the fixture.
class OtherClients : public ApplicationTest {
protected:
    void CloseWindowTitled(const std::string& title) {
        // A failed ASSERT in here returns only from this helper: the test is marked failed, but
        // the calling case goes on with its next line.
        const Window window = Client.WaitForWindow(title);
        ASSERT_NE(window, 0u);
        Client.SendCloseRequest(window);
    }
    // The alert's "O K" button once it listens to the mouse; 0 after the timeout.
    Window WaitForAlertButton(Window box) {
        Window button = 0;
        const auto listening = [&] {
            // The last child listed wins, and a child found in an earlier poll is kept if a later
            // poll lists none.
            for (Window child : Client.Children(box)) {
                button = child;
            }
            return button != 0 && Client.Listens(button, ButtonPressMask | ButtonReleaseMask);
        };
        // A button that was found but never listened within the 5 seconds also gives 0.
        return WaitUntil(listening, 5000) ? button : 0;
    }
    // The window's outer corner on the screen, as the server has it now.
    std::string ServerPosition(Window window) {
        const Rectangle area = Client.RootGeometry(window);
        const int border = Client.BorderWidth(window);
        // RootGeometry gives the corner inside the border, so the border is taken off: an inside x
        // of 526 with a border of 1 gives 525.
        return "position " + std::to_string(area.x - border) + " " +
               std::to_string(area.y - border) + "\n";
    }
    // Waits until the program has reported the place the server gives the window.
    bool ReportsServerPosition(ChildProcess& program, Window window) {
        return WaitUntil(
            [&] {
                const std::string& output = program.Output();
                // Built anew in each poll, because a window manager may still be moving the window
                // while the program reports.
                const std::string expected = ServerPosition(window);
                // Only the last line counts, as older positions may stand before it. The size test
                // must come first: with the output "ready\n" (6) and "position 525 210\n" (17) the
                // unsigned subtraction would wrap and compare would throw.
                return output.size() >= expected.size() &&
                       output.compare(output.size() - expected.size(), expected.size(), expected) ==
                           0;
            },
            5000);
    }
};

// Counts the lines that begin with start, so "quit" counts every window's line and "quit One" just
// those beginning that way. A last line without its newline counts too.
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
    // The wait between finding the window and destroying it, so that the blow falls at different
    // points of the drawing.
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
    // No close request was sent, so the destruction alone must bring the program to its end.
    ASSERT_TRUE(program->WaitForOutput("ApiEnd\n")) << program->Errors();
    // Exactly one: the quit callback must be neither skipped nor repeated.
    EXPECT_EQ(Lines(program->Output(), "quit One"), 1u);
    ExpectCleanExit(*program);
}

// A delay of 0 strikes as soon as the window is found; the odd values keep the strikes from all
// falling at the same point of the work.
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
    // at least the window's size.
    const unsigned long pixmap = window + 1;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // XGetGeometry returns 0 for an id that names no drawable, so this and the size checks confirm
    // the guessed id before anything is freed.
    ASSERT_NE(
        XGetGeometry(Client.Connection(), pixmap, &root, &x, &y, &width, &height, &border, &depth),
        0);
    const Rectangle area = Client.RootGeometry(window);
    ASSERT_GE(static_cast<int>(width), area.width);
    ASSERT_GE(static_cast<int>(height), area.height);
    XFreePixmap(Client.Connection(), pixmap);
    // Xlib only buffers the free request; the sync sends it and waits until the server has handled
    // it.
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
    Client.SendDestroyNotify(one, two);
    Client.Sync();
    // A click made before the window selects button releases would not reach the program.
    ASSERT_TRUE(Client.WaitForEventMask(one, ButtonReleaseMask));
    const Rectangle area = Client.RootGeometry(one);
    Client.Click(area.x + 35, area.y + 35);
    // The click was made after the notification had reached the server, so its line shows that the
    // program went on working, and the check for "quit" below is not made too early.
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
    // Must precede the substr: npos + 6 wraps round to 5 and would read a number from the wrong
    // place.
    ASSERT_NE(at, std::string::npos);
    // Skips the 6 characters of "queue "; stoi stops at the first character that is no digit, so
    // "queue 12\n" gives 12.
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
    // The old window must be gone before the search by title below, which could otherwise find it
    // instead of the new "One".
    ASSERT_TRUE(Client.WaitForWindowGone(window));
    CloseWindowTitled("One");
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, nothing_pumps_before_main) {
    auto program = Start("before-main");
    // Looks once without waiting, so the line must already be there when Start returns.
    EXPECT_NE(program->Output().find("early status 0\n"), std::string::npos) << program->Output();
    CloseWindowTitled("One");
    ExpectCleanExit(*program);
}

// The first exposure is taken by Open's wait; had the wait ended early, the exposure would
// reach the refresh callback before the close request that follows it.
TEST_F(OtherClients, a_clock_step_does_not_end_the_wait_for_the_first_exposure) {
    // The preloaded library comes before the AddressSanitizer runtime, which refuses to start in
    // that order unless its link order check is turned off.
    auto program = Start("refresh-from-the-start", {{"LD_PRELOAD", QUILLBY_CLOCK_JUMP},
                                                    {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    CloseWindowTitled("One");
    ExpectCleanExit(*program);
    // The whole output is compared, so a line from the refresh callback anywhere between the two
    // fails the case.
    EXPECT_EQ(program->Output(), "ready\nApiEnd\n");
}

TEST_F(OtherClients, an_error_of_the_programs_own_keeps_xlibs_report_and_ending) {
    auto program = Start("foreign-error");
    ASSERT_TRUE(program->WaitForExit(5000));
    // Xlib's default error handler prints the report and exits with status 1; "not ended" in the
    // output would mean the program ran on after the error.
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
    // The result is not checked, as this only gives the manager time; the comparison of positions
    // below decides.
    WaitUntil([&] { return Client.Geometry(window).width == 260; }, 5000);
    EXPECT_TRUE(ReportsServerPosition(*program, window))
        << program->Output() << "server: " << ServerPosition(window);
    Window frame = window;
    // Climbs to the ancestor directly under the root, which is the manager's frame, or the window
    // itself if it has none. The test for 0 ends the climb when no parent is found.
    while (Client.Parent(frame) != Client.Root() && Client.Parent(frame) != 0) {
        frame = Client.Parent(frame);
    }
    // This leaves the window's coordinates within its frame unchanged, so a position derived from
    // those alone would now be stale.
    XMoveWindow(Client.Connection(), frame, 120, 140);
    Client.Sync();
    EXPECT_TRUE(ReportsServerPosition(*program, window))
        << program->Output() << "server: " << ServerPosition(window);
    Client.SendCloseRequest(window);
    ExpectCleanExit(*program);
}

} // namespace

namespace {

// Forged events of every core type, with random and extreme fields, from a seeded generator.
class EventForger {
public:
    // The same seed gives the same events, so a run can be repeated from its seed.
    explicit EventForger(unsigned int seed) : Random(seed) {}

    // An event of the type for the window, its other fields random or extreme; a destroy
    // notification never names the window itself or none, which would close it.
    XEvent Forge(int type, Window window) {
        XEvent event;
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&event);
        const unsigned char fill[] = {0x00, 0xff, 0x7f, 0x80};
        // Patterns 0 to 3 fill the whole event with one byte, 4 and 5 make every byte random.
        // Pattern 1, for example, turns each int field into -1, and pattern 2 into 0x7f7f7f7f.
        const int pattern = static_cast<int>(Random() % 6);
        for (size_t i = 0; i < sizeof event; ++i) {
            bytes[i] = pattern < 4 ? fill[pattern] : static_cast<unsigned char>(Random());
        }
        // Set after the fill, which would overwrite them.
        event.type = type;
        event.xany.window = window;
        // xany.window shares its place with xdestroywindow.event, so the window named as destroyed
        // still holds the fill, which is 0 under pattern 0. The exclusive or always gives an id
        // other than the window's: 0x200001 becomes 0x205a5b.
        if (type == DestroyNotify &&
            (event.xdestroywindow.window == window || event.xdestroywindow.window == 0)) {
            event.xdestroywindow.window = window ^ 0x5a5a;
        }
        return event;
    }

    // Sends count events of random core types to each window; returns how many were
    // button releases.
    int Send(Display* connection, const std::vector<Window>& windows, int count) {
        int releases = 0;
        for (int i = 0; i < count; ++i) {
            for (Window window : windows) {
                // LASTEvent is one past the last core type, so the types run from KeyPress (2) to
                // LASTEvent - 1. Types 0 and 1 are left out because the protocol uses them for
                // errors and replies.
                const int type = KeyPress + static_cast<int>(Random() % (LASTEvent - KeyPress));
                XEvent event = Forge(type, window);
                // With an empty mask the server sends the event to the client that created the
                // window, whatever that client has selected. XSendEvent returns 0 when the event
                // cannot be converted for the wire; such a release is never sent and must not be
                // counted.
                if (XSendEvent(connection, window, 0, NoEventMask, &event) != 0 &&
                    type == ButtonRelease) {
                    ++releases;
                }
            }
            // Waits for the server every 100 rounds, so that requests do not pile up without
            // limit. The 0 keeps events already queued for this client.
            if (i % 100 == 0) {
                XSync(connection, 0);
            }
        }
        XSync(connection, 0);
        return releases;
    }

private:
    std::mt19937 Random;
};

// With LASTEvent at 36 there are 34 types, so each window gets about 3000 / 34 = 88 button
// releases.
constexpr int ForgedEventsPerWindow = 3000;

// The first run's seed is always the same; each repeat of a soak takes the next.
unsigned int NextSeed() {
    // Both forging cases draw from this counter, so the seed of the second depends on whether the
    // first ran before it in the same process.
    static unsigned int seed = 20261222;
    return seed++;
}

TEST_F(OtherClients, forged_events_of_every_type_call_back_only_as_dispatched) {
    auto program = Start("click");
    const Window one = Client.WaitForWindow("One");
    const Window two = Client.WaitForWindow("Two");
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    const unsigned int seed = NextSeed();
    EventForger forger(seed);
    const int releases = forger.Send(Client.Connection(), {one, two}, ForgedEventsPerWindow);
    std::cout << "forged " << 2 * ForgedEventsPerWindow << " events, " << releases
              << " button releases (seed " << seed << ")" << std::endl;
    // Waiting for at least the expected number ends at once on too many as well; the exact
    // comparison below then shows the surplus.
    EXPECT_TRUE(WaitUntil(
        [&] { return Lines(program->Output(), "click") >= static_cast<size_t>(releases); }, 10000));
    EXPECT_EQ(Lines(program->Output(), "click"), static_cast<size_t>(releases));
    EXPECT_EQ(Lines(program->Output(), "quit"), 0u);
    // A real click must add exactly one line, which shows that the window still works after the
    // flood.
    const Rectangle area = Client.RootGeometry(one);
    Client.Click(area.x + 35, area.y + 35);
    EXPECT_TRUE(WaitUntil(
        [&] { return Lines(program->Output(), "click") == static_cast<size_t>(releases) + 1; },
        5000));
    Client.SendCloseRequest(one);
    Client.SendCloseRequest(two);
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, forged_events_of_every_type_leave_an_alert_working) {
    auto program = Start("alert");
    const Window box = Client.WaitForWindow("Alert");
    ASSERT_NE(box, 0u);
    const Window button = WaitForAlertButton(box);
    EventForger forger(NextSeed());
    forger.Send(Client.Connection(), {box, button}, ForgedEventsPerWindow);
    // A forged press and release on "O K" may have ended it; a real click ends it otherwise.
    if (Client.Exists(box)) {
        const Rectangle area = Client.RootGeometry(button);
        Client.Click(area.x + 37, area.y + 17);
    }
    ASSERT_TRUE(program->WaitForOutput("alert done\n")) << program->Output();
    // However the alert was ended, by a forged release or by the real click, its callback must run
    // once.
    EXPECT_EQ(Lines(program->Output(), "callback"), 1u);
    CloseWindowTitled("One");
    ExpectCleanExit(*program);
}

TEST_F(OtherClients, a_press_held_on_o_k_takes_no_event_of_another_window) {
    auto program = Start("alert");
    const Window one = Client.WaitForWindow("One");
    const Window box = Client.WaitForWindow("Alert");
    ASSERT_NE(box, 0u);
    const Window button = WaitForAlertButton(box);
    const Rectangle area = Client.RootGeometry(button);
    Client.MoveTo(area.x + 37, area.y + 17);
    Client.Press(1);
    // These go to "One" while the button on "O K" is still down. The alert must neither take the
    // release as its own nor lose it.
    for (int type : {ButtonPress, ButtonRelease}) {
        Client.SendButton(one, type, 1, 35, 35);
    }
    Client.Sync();
    // Gives the program time to end the alert wrongly; without the pause the check below could
    // pass before it had reacted.
    SleepMs(100);
    EXPECT_TRUE(Client.Exists(box));
    Client.Release(1);
    ASSERT_TRUE(program->WaitForOutput("click 1 1\n")) << program->Output();
    const std::string& output = program->Output();
    // The held back click must be reported only after the alert has ended. If "alert done" were
    // missing, find would give npos and the comparison would fail too.
    EXPECT_LT(output.find("alert done\n"), output.find("click 1 1\n")) << output;
    EXPECT_EQ(Lines(output, "click"), 1u);
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

// Run with a window manager, which the case kills and starts again.
TEST_F(OtherClients, a_window_manager_killed_and_restarted_leaves_the_windows_working) {
    auto program = Start("draw-timer");
    const Window one = Client.WaitForWindow("One");
    ASSERT_NE(one, 0u);
    // A parent other than the root means the manager has framed the window; killing it earlier
    // would leave that case untested.
    ASSERT_TRUE(WaitUntil([&] { return Client.Parent(one) != Client.Root(); }, 5000));
    const char* pid = std::getenv("QUILLBY_TEST_WM_PID");
    ASSERT_NE(pid, nullptr);
    // SIGKILL leaves the manager no chance to hand its windows back, so the server has to return
    // them to the root when the connection breaks.
    kill(static_cast<pid_t>(std::atoi(pid)), SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return Client.Parent(one) == Client.Root(); }, 5000));
    ChildProcess restarted("/usr/bin/openbox", {});
    ASSERT_TRUE(Client.WaitForWindowManager());
    // The new manager may place the window elsewhere, so its geometry is read only once it is
    // framed and viewable again.
    ASSERT_TRUE(WaitUntil(
        [&] { return Client.Parent(one) != Client.Root() && Client.Viewable(one); }, 5000));
    const Rectangle area = Client.RootGeometry(one);
    Client.Click(area.x + 35, area.y + 35);
    EXPECT_TRUE(program->WaitForOutput("click 1 1\n")) << program->Output();
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

// The name=value pairs of the program's line that starts with the word.
std::map<std::string, long> Figures(const std::string& output, const std::string& word) {
    std::map<std::string, long> figures;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The space after the word keeps longer words with the same beginning out.
        if (line.rfind(word + " ", 0) != 0) {
            continue;
        }
        // "before WINDOW=3 GC=5" gives WINDOW 3 and GC 5. Parts without "=" are skipped, a name
        // that comes again overwrites the earlier value, and stol throws if no number follows.
        std::istringstream pairs(line.substr(word.size() + 1));
        for (std::string pair; pairs >> pair;) {
            const size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                figures[pair.substr(0, equals)] = std::stol(pair.substr(equals + 1));
            }
        }
    }
    return figures;
}

// Server resources the same after as before, and allocated memory too but for a little.
void ExpectFlat(ChildProcess& program) {
    const auto before = Figures(program.Output(), "before");
    const auto after = Figures(program.Output(), "after");
    // Stops here when the line is missing or incomplete; otherwise at() below would throw for an
    // absent name.
    ASSERT_EQ(before.size(), 7u) << program.Output();
    for (const char* name : {"WINDOW", "PIXMAP", "GC", "FONT", "PIXMAP_BYTES"}) {
        EXPECT_EQ(after.at(name), before.at(name)) << name;
    }
    // The allowance covers one-time allocations but not a steady leak: 9 bytes lost a thousand
    // times make 9000. A heap that shrank passes.
    EXPECT_LE(after.at("HEAP_BYTES") - before.at("HEAP_BYTES"), 8192) << program.Output();
}

TEST_F(OtherClients, a_thousand_open_close_cycles_leave_resources_and_memory_flat) {
    auto program = Launch("cycles");
    // Both lines of figures are sure to be in the output only once the program has ended.
    ASSERT_TRUE(program->WaitForExit(60000)) << program->Output();
    ExpectFlat(*program);
    std::cout << program->Output();
}

TEST_F(OtherClients, two_hundred_alerts_leave_resources_and_memory_flat) {
    auto program = Launch("alerts");
    // The count must match the number of alerts the scenario opens: one round too few leaves an
    // alert open, one too many waits for a window that never comes.
    for (int i = 0; i < 201; ++i) {
        const Window alert = Client.WaitForWindow("Two");
        ASSERT_NE(alert, 0u) << i;
        Client.SendCloseRequest(alert);
        // All alerts share a title, so the next search could find this one again if it were still
        // there.
        ASSERT_TRUE(Client.WaitForWindowGone(alert)) << i;
    }
    ASSERT_TRUE(program->WaitForExit(10000)) << program->Output();
    ExpectFlat(*program);
    std::cout << program->Output();
}

// Kills the server under the program, so it makes no client of its own.
TEST(ServerKilled, the_program_ends_within_a_second_with_status_1) {
    const char* server = std::getenv("QUILLBY_TEST_XVFB_PID");
    ASSERT_NE(server, nullptr);
    ChildProcess program(QUILLBY_APP, {{"QUILLBY_SCENARIO", "draw-timer"}});
    // The program must be up before the kill, or the case would test a failed connection instead
    // of a lost one.
    ASSERT_TRUE(program.WaitForOutput("ready\n", 10000));
    const int64_t killed = NowMs();
    kill(static_cast<pid_t>(std::atoi(server)), SIGKILL);
    // This limit is the one second of the test's name; the time measured below is only printed.
    ASSERT_TRUE(program.WaitForExit(1000));
    const int64_t ended = NowMs() - killed;
    EXPECT_EQ(program.ExitStatus(), 1);
    std::cout << "ended after " << ended << " ms" << std::endl;
    std::cout << "status " << program.ExitStatus() << ", standard error: " << program.Errors();
}

} // namespace
