// Faults in whole programs: callbacks that delete their own window, crash or throw, a 0 ms
// timer, closed standard streams, an alert's message wider than the screen (run on a screen of
// 44 pixels a centimetre, *Scale44*), a server without BIG-REQUESTS (NoBigRequests.*, run on
// one), and the hints for a beginner's silent mistakes.
#include <csignal>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Driver.h"
#include "Input.h"

namespace {

// The first line of a text, with its newline.
std::string FirstLine(const std::string& text) {
    // With no newline in the text, npos + 1 wraps round to 0 and the result is empty. In "ab\ncd"
    // the newline is at 2, so three characters are kept.
    return text.substr(0, text.find('\n') + 1);
}

class Faults : public ApplicationTest {
protected:
    // x and y are pixels from the window's top left corner, whose place is asked for at each
    // click, as a window manager may have moved it.
    void ClickIn(Window window, int x, int y) {
        const Rectangle area = Client.RootGeometry(window);
        Client.Click(area.x + x, area.y + y);
    }
    // Closes the window of this title and expects the clean end of the program.
    void CloseAndExpectCleanExit(ChildProcess& program, const char* title) {
        Client.SendCloseRequest(Client.WaitForWindow(title));
        ExpectCleanExit(program);
    }
};

TEST_F(Faults, terminate_from_a_zero_ms_timer_ends_the_program_with_status_0) {
    auto program = Launch("zero-timer-terminate");
    ExpectCleanExit(*program);
}

TEST_F(Faults, drawing_from_a_zero_ms_timer_reaches_the_screen) {
    auto program = Launch("zero-timer-draws");
    // The text says only that the program has drawn; the server may paint later, so the pixel is
    // polled for and not read once.
    ASSERT_TRUE(program->WaitForOutput("drawn\n")) << program->Output();
    const Window one = Client.WaitForWindow("One");
    const unsigned long red = Client.NamedPixel("red1");
    EXPECT_TRUE(WaitUntil([&] { return Client.PixelAt(one, 40, 40) == red; }, 3000));
    CloseAndExpectCleanExit(*program, "One");
}

struct DeletingCase {
    const char* kind;
    // What makes the doomed window's callback run.
    std::function<void(XClient&, Window)> trigger;
};

// Each case runs a fresh program with two windows. The trigger makes Doomed's callback run,
// "deleted" shows that it did, and then One must still answer a click and close as usual.
TEST_F(Faults, a_callback_that_deletes_its_own_window_leaves_the_other_windows_going) {
    const DeletingCase cases[] = {
        {"timer", [](XClient&, Window) {}},
        {"quit", [](XClient& client, Window doomed) { client.SendCloseRequest(doomed); }},
        {"click",
         [](XClient& client, Window doomed) {
             // A failed ASSERT leaves only this lambda; the test itself goes on to wait for
             // "deleted".
             ASSERT_TRUE(client.WaitForEventMask(doomed, ButtonReleaseMask));
             const Rectangle area = client.RootGeometry(doomed);
             client.Click(area.x + 30, area.y + 30);
         }},
        {"key",
         [](XClient& client, Window doomed) {
             // The key goes nowhere until the window listens for it.
             ASSERT_TRUE(client.WaitForEventMask(doomed, KeyPressMask));
             ASSERT_TRUE(WaitForKeyboard(client, doomed));
             ASSERT_TRUE(TypeKeysym(client, "a"));
         }},
        {"drag",
         [](XClient& client, Window doomed) {
             ASSERT_TRUE(client.WaitForEventMask(doomed, ButtonMotionMask));
             // The drag's points are worked out before it begins, since the first motion may
             // already delete the window and leave nothing to ask.
             const Rectangle area = client.RootGeometry(doomed);
             client.MoveTo(area.x + 20, area.y + 20);
             client.Press(1);
             client.MoveTo(area.x + 40, area.y + 30);
             client.MoveTo(area.x + 50, area.y + 40);
             client.Release(1);
         }},
        {"refresh", [](XClient& client, Window doomed) { client.SendExpose(doomed, 0); }},
    };
    for (const DeletingCase& c : cases) {
        SCOPED_TRACE(c.kind);
        auto program = Start(std::string("delete-in-") + c.kind);
        const Window doomed = Client.WaitForWindow("Doomed");
        ASSERT_NE(doomed, 0u);
        c.trigger(Client, doomed);
        Client.Sync();
        ASSERT_TRUE(program->WaitForOutput("deleted\n")) << program->Output();
        EXPECT_TRUE(Client.WaitForWindowGone(doomed));
        const Window one = Client.WaitForWindow("One");
        // A click sent before One listens for button releases would be lost.
        ASSERT_TRUE(Client.WaitForEventMask(one, ButtonReleaseMask));
        ClickIn(one, 35, 35);
        // Pixel 35 is 1 cm at this screen's 35 pixels a centimetre, hence 1 1.
        ASSERT_TRUE(program->WaitForOutput("click 1 1\n")) << program->Output();
        CloseAndExpectCleanExit(*program, "One");
    }
}

struct CrashCase {
    const char* scenario;
    int signal;
    const char* line;
};

TEST_F(Faults, a_crash_is_explained_in_one_line_and_ends_the_program_as_before) {
    const std::string where = "Quillby: the program crashed in the timer callback of window "
                              "\"Crashing\": ";
    const std::string gdb = "; to see the line, run: gdb -batch -ex run -ex bt " QUILLBY_APP "\n";
    const std::string thrown =
        ", which nothing caught; catch it there, or to see where it was "
        "thrown, run: gdb -batch -ex \"catch throw\" -ex run -ex bt " QUILLBY_APP "\n";
    // The text in brackets is the standard library's own what(), here for index 5 in a vector of
    // 3, so it must match the library the program is built with.
    const std::string outOfRange = "it threw std::out_of_range (\"vector::_M_range_check: __n "
                                   "(which is 5) >= this->size() (which is 3)\")";
    const CrashCase cases[] = {
        {"segv", SIGSEGV,
         "a null or dangling pointer, or an index past the end of an array (SIGSEGV)"},
        {"fpe", SIGFPE, "a division by zero (SIGFPE)"},
        {"overflow", SIGSEGV,
         "a function that calls itself without end, until the stack ran out (SIGSEGV)"},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        auto program = Launch(c.scenario);
        ASSERT_TRUE(program->WaitForExit(10000));
        // Under AddressSanitizer more text follows, so only the first line can be compared in
        // every build; the full text and the signal are checked below in the others.
        EXPECT_EQ(FirstLine(program->Errors()), where + c.line + gdb);
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reports the re-raised signal itself, and ends with status 1.
        EXPECT_EQ(program->Signal(), c.signal);
        EXPECT_EQ(program->Errors(), where + c.line + gdb);
#endif
    }
    // An exception from ApiMain names no window, so its line does not begin with the shared
    // opening.
    const struct {
        const char* scenario;
        std::string line;
    } exceptions[] = {
        {"throw-in-timer", where + outOfRange + thrown},
        {"throw-in-ApiMain", "Quillby: the program crashed in ApiMain: " + outOfRange + thrown},
    };
    for (const auto& c : exceptions) {
        SCOPED_TRACE(c.scenario);
        auto program = Launch(c.scenario);
        ASSERT_TRUE(program->WaitForExit(10000));
        // An exception that nothing catches ends in std::terminate and abort, hence SIGABRT.
        // AddressSanitizer does not take over that signal by default, so these checks need no
        // guard.
        EXPECT_EQ(program->Signal(), SIGABRT);
        EXPECT_EQ(program->Errors(), c.line);
    }
    auto program = Start("throw-in-click");
    const Window clicked = Client.WaitForWindow("Clicked");
    ASSERT_TRUE(Client.WaitForEventMask(clicked, ButtonReleaseMask));
    const Rectangle area = Client.RootGeometry(clicked);
    Client.Click(area.x + 30, area.y + 30);
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->Signal(), SIGABRT);
    EXPECT_EQ(program->Errors(),
              "Quillby: the program crashed in the click callback of window \"Clicked\": " +
                  outOfRange + thrown);
}

TEST_F(Faults, after_api_main_catches_a_timer_s_exception_the_timers_tick_again) {
    auto program = Launch("caught-in-ApiMain");
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "caught\nticking\n");
}

// The field closed is a descriptor: 0 is input, 1 output and 2 errors. The next file or socket a
// program opens takes the lowest free number, so text printed to a closed stream could end up in
// the X connection.
TEST_F(Faults, a_program_started_with_a_standard_stream_closed_runs_and_ends_as_usual) {
    const std::string hint =
        "Quillby hint: RenderRectangle was given color(9), which is none of the eight, and draws "
        "nothing: use Black, White, Red, Green, Blue, Yellow, Cyan or Magenta.\n";
    // The scenario "streams" writes to both streams, so each row loses the closed one and must
    // still deliver the other: without 2 the hint is gone, without 1 the printed lines are.
    const struct {
        const char* scenario;
        int closed;
        const char* output;
        std::string errors;
    } cases[] = {
        {"streams", 2, "printed from ApiMain\nprinted from a callback\n", ""},
        {"streams", 1, "", hint},
        {"stdin", 0, "no input\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed);
        ChildProcess program(QUILLBY_APP, {{"QUILLBY_SCENARIO", c.scenario}}, {c.closed});
        ASSERT_TRUE(program.WaitForExit(5000));
        EXPECT_EQ(program.ExitStatus(), 0);
        EXPECT_EQ(program.Output(), c.output);
        EXPECT_EQ(program.Errors(), c.errors);
    }
}

// Counts the icon's yellow pixels under a short message and two long ones; a message laid over the
// icon, or pushing it out of the counted square, would change the number.
TEST_F(Faults, Scale44_a_message_wider_than_the_screen_leaves_the_alert_s_icon_whole) {
    const unsigned long yellow = Client.NamedPixel("yellow1");
    int at = 0;
    int icon[3] = {0, 0, 0};
    for (const char* scenario : {"short-message", "long-message", "long-chinese-message"}) {
        SCOPED_TRACE(scenario);
        auto program = Launch(scenario);
        Window button = 0;
        Window alert = 0;
        // The alert is whole once its message is drawn, the last of its graphics.
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The program's own window and the alert both have the title One; the alert is the
                // one with a button as a child.
                for (Window candidate : Client.FindWindows("One")) {
                    for (Window child : Client.Children(candidate)) {
                        // The order matters: a window's picture can be read only while it is
                        // viewable, and a viewable child means that its parent is viewable too.
                        // The capture, the costliest test, comes last.
                        if (Client.Viewable(child) && Client.Geometry(child).width == 75 &&
                            Client.Capture(candidate, 50, 0, 200, 50)
                                    .Count(Client.BlackPixelValue()) > 0) {
                            alert = candidate;
                            button = child;
                        }
                    }
                }
                return button != 0;
            },
            5000));
        // Then until two pictures a while apart are the same: the message is drawn whole.
        Image before = Client.Capture(alert);
        WaitUntil(
            [&] {
                usleep(200 * 1000);
                Image now = Client.Capture(alert);
                const bool same = now.pixels == before.pixels;
                before = std::move(now);
                return same;
            },
            5000);
        icon[at++] = before.Count(yellow, {0, 0, 60, 60});
        const Rectangle area = Client.RootGeometry(button);
        Client.Click(area.x + area.width / 2, area.y + area.height / 2);
        // Until the alert is done two windows are titled One, and closing by title could reach the
        // wrong one.
        ASSERT_TRUE(program->WaitForOutput("alert done\n")) << program->Output();
        CloseAndExpectCleanExit(*program, "One");
        // A message beyond ASCII is cut between characters: no U+FFFD, and no hint.
        EXPECT_EQ(program->Errors(), "");
    }
    // Without this, three counts of 0 would pass as equal.
    EXPECT_GT(icon[0], 100);
    EXPECT_EQ(icon[1], icon[0]) << "short message " << icon[0] << ", long " << icon[1];
    EXPECT_EQ(icon[2], icon[0]) << "short message " << icon[0] << ", Chinese " << icon[2];
}

// The errors are compared whole, so a hint given twice or an unexpected one fails. The limits in
// the texts are those of a 1024 x 768 screen at 35 pixels a centimetre: 1024 / 35 = 29.2571 and
// 768 / 35 = 21.9429.
TEST_F(Faults, each_silent_mistake_gets_its_hint_once) {
    const struct {
        const char* scenario;
        const char* hint;
    } cases[] = {
        {"window-in-ApiMain",
         "Quillby hint: window \"Local\" closed as soon as the function that declared it "
         "returned: declare windows outside every function, above ApiMain.\n"},
        {"null-text", "Quillby hint: RenderText was given a null pointer for its text and draws "
                      "nothing: give it a text, such as \"Hello\", or a std::string.\n"},
        {"off-screen",
         "Quillby hint: window \"Away\" at (40, 3) cm lies wholly off the screen, which ends at "
         "(29.2571, 21.9429) cm: give a place inside that, such as Position(1, 1).\n"},
        {"pixels", "Quillby hint: window \"Huge\" is 800 by 600 cm, larger than the screen "
                   "(29.2571 by 21.9429 cm): sizes are in centimetres, not pixels; what lies "
                   "beyond the screen is not kept when the window is covered.\n"},
        {"taller-than-the-screen",
         "Quillby hint: window \"Tall\" is 10 by 30 cm, larger than the screen (29.2571 by "
         "21.9429 cm): what lies beyond the screen is not kept when the window is covered.\n"
         "Quillby hint: window \"Tall\" is drawn on beyond 29.2571 cm across or 21.9429 cm "
         "down, the screen's size: the window keeps no copy of that part, so it is lost when "
         "the window is covered; keep windows smaller than the screen.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        auto program = Launch(c.scenario);
        ASSERT_TRUE(program->WaitForExit(10000));
        EXPECT_EQ(program->ExitStatus(), 0);
        EXPECT_EQ(program->Errors(), c.hint);
        auto quiet = Launch(c.scenario, {{"QUILLBY_HINTS", "0"}});
        ASSERT_TRUE(quiet->WaitForExit(10000));
        EXPECT_EQ(quiet->Errors(), "");
    }
}

TEST_F(Faults, api_main_running_on_after_the_user_closed_the_last_window_gets_a_hint) {
    auto program = Start("closed-during-ApiMain");
    // The close request must arrive while ApiMain still runs. Nothing is sent after it, so the
    // program has to end by itself once ApiMain returns.
    Client.SendCloseRequest(Client.WaitForWindow("One"));
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_EQ(program->Errors(),
              "Quillby hint: the last window was closed while ApiMain is still running, and the "
              "program ends only when ApiMain returns: let ApiMain return after opening the "
              "windows, and do the rest in callbacks.\n");
}

// Adds nothing to its base: the separate name lets a filter pick these tests for a server where a
// request is at most 65535 units of 4 bytes, 262140 in all.
class NoBigRequests : public Faults {};

TEST_F(NoBigRequests, a_title_longer_than_a_request_is_cut_to_fit) {
    auto program = Launch("long-title");
    // The newline shows that the whole line has arrived, so the number behind "window " is not
    // read half finished.
    ASSERT_TRUE(program->WaitForOutput("\n")) << program->Errors();
    const Window window = std::stoul(program->Output().substr(std::string("window ").size()));
    const std::string name = Client.Name(window);
    EXPECT_GT(name.size(), 200000u);
    // A ChangeProperty request spends 24 bytes before its data, so a name can have at most 262140
    // - 24 = 262116 bytes. The lower bound above shows that the title was cut and not dropped.
    EXPECT_LE(name.size() + 24, 65535u * 4);
    EXPECT_EQ(name, std::string(name.size(), 'T'));
    Client.SendCloseRequest(window);
    ExpectCleanExit(*program);
}

// The bytes of one of the window's properties.
std::string PropertyBytes(const XClient& client, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    // The length is in units of 4 bytes, so 1 << 20 asks for up to 4 MiB, more than one request
    // can set here. count is in items, which are bytes only for properties of format 8, such as
    // window names. A property that is not there leaves data null and gives an empty string.
    if (XGetWindowProperty(client.Connection(), window, client.Intern(name), 0, 1 << 20, XFalse,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        bytes.assign(reinterpret_cast<char*>(data), count);
    }
    // Xlib allocates the data, also for an empty property, and the caller must free it.
    if (data != nullptr) {
        XFree(data);
    }
    return bytes;
}

TEST_F(NoBigRequests, a_title_beyond_ascii_longer_than_a_request_is_cut_between_characters) {
    for (const char* scenario : {"long-cyrillic-title", "long-mixed-title"}) {
        SCOPED_TRACE(scenario);
        auto program = Launch(scenario);
        ASSERT_TRUE(program->WaitForOutput("\n")) << program->Errors();
        const Window window = std::stoul(program->Output().substr(std::string("window ").size()));
        const std::string utf8 = PropertyBytes(Client, window, "_NET_WM_NAME");
        EXPECT_GT(utf8.size(), 100000u);
        EXPECT_LE(utf8.size() + 24, 65535u * 4);
        // Ж takes two bytes in UTF-8, 0xD0 0x96, so the units are two and three bytes long and
        // characters end at different places: a cut after 2 bytes suits ЖЖ but splits aЖ.
        const std::string unit = std::string(scenario) == "long-cyrillic-title" ? "Ж" : "aЖ";
        std::string whole;
        while (whole.size() < utf8.size()) {
            whole += unit;
        }
        // Whole characters only: the last is not cut in two.
        EXPECT_EQ(utf8, whole.substr(0, utf8.size()));
        // The comparison above would also accept half a Ж; ending in 0xD0, its first byte, would
        // mean just that.
        EXPECT_NE(static_cast<unsigned char>(utf8.back()), 0xD0);
        // The older property may use another encoding, so only its size is checked.
        const std::string name = PropertyBytes(Client, window, "WM_NAME");
        EXPECT_GT(name.size(), 0u);
        EXPECT_LE(name.size() + 24, 65535u * 4);
        Client.SendCloseRequest(window);
        ExpectCleanExit(*program);
    }
}

// Each corner takes 4 bytes, one unit, so 100000 corners cannot fit in the 65535 units of a
// request. The program must refuse the drawing itself and still end with status 0.
TEST_F(NoBigRequests, a_polygon_of_more_corners_than_a_request_holds_is_refused_with_a_hint) {
    auto program = Launch("huge-polygon");
    ASSERT_TRUE(program->WaitForExit(5000));
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_EQ(program->Errors(),
              "Quillby hint: RenderPolygon was given 100000 corners, more than this X server takes "
              "in one drawing, and draws nothing: give it at most 65530.\n");
}

} // namespace
