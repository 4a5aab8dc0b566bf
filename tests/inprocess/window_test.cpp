// SimpleWindow inside a running application: opening and closing, what reaches the server,
// geometry, the pump rules, timers, and callbacks that close windows. Runs on a 1024 × 768
// screen (35 pixels a centimetre) without a window manager.
#include <sys/time.h>

#include "InProcess.h"
#include "Toolkit.h"

namespace {

// Kept apart from Ticks so that a test with two timer callbacks can tell which one ran.
int OtherTicks = 0;
int CountOtherTick() {
    ++OtherTicks;
    return 0;
}

// Windows made by a test; whatever is still open is closed after it, so tests stay apart.
class WindowTest : public testing::Test {
protected:
    // The counters are globals shared by the tests of the program, so each test has to start them
    // at zero. A derived SetUp calls this one first, before it opens First.
    void SetUp() override {
        DiscardToolkitEvents();
        Ticks = OtherTicks = ApiEndCalls = 0;
    }
    void TearDown() override {
        // The status is checked first because Close on a window that is not open turns its status
        // into WindowFailure, and for one never opened also writes a message. GetStatus pumps, so
        // this loop may still dispatch events and timers.
        for (SimpleWindow* window : {&First, &Second, &Third}) {
            if (window->GetStatus() == WindowOpen) {
                window->Close();
            }
        }
        DiscardToolkitEvents();
    }
    // A second connection to the X server, apart from the toolkit's display. It sees a toolkit
    // request only once that has left Xlib's output buffer, which is why FlushToolkit comes before
    // many of its questions.
    XClient Client;
    // The three windows are constructed closed, with sizes and positions in centimetres; a test
    // opens those it needs.
    SimpleWindow First{"First", 10.0f, 4.0f, Position(15.0f, 6.0f)};
    SimpleWindow Second{"Second", 5.0f, 3.0f, Position(1.0f, 1.0f)};
    SimpleWindow Third{"Third", 5.0f, 3.0f, Position(2.0f, 12.0f)};
};

TEST_F(WindowTest, opening_creates_a_described_mapped_window) {
    ASSERT_EQ(First.Open(), WindowOpen);
    const Window window = WindowTitled(Client, "First");
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Client.Viewable(window));

    // At 35 pixels a centimetre, the position (15, 6) becomes (525, 210) and the border adds 1 to
    // both, giving (526, 211); the size 10 × 4 becomes 350 × 140.
    const Rectangle area = Client.RootGeometry(window);
    EXPECT_EQ(area.x, 15 * 35 + 1); // the inner corner, inside the 1-pixel border
    EXPECT_EQ(area.y, 6 * 35 + 1);
    EXPECT_EQ(area.width, 350);
    EXPECT_EQ(area.height, 140);
    EXPECT_EQ(Client.BorderWidth(window), 1);

    EXPECT_EQ(Client.Name(window), "First");
    EXPECT_EQ(Client.IconName(window), "First");
    XSizeHints size = {};
    ASSERT_TRUE(Client.NormalHints(window, size));
    EXPECT_EQ(size.flags, PPosition | PSize | PMinSize);
    // The same flags as a number: 4 + 8 + 16 = 28. A change of the named flags and a change of the
    // value sent are both noticed.
    EXPECT_EQ(size.flags, 0x1C);
    EXPECT_EQ(size.min_width, 120);
    EXPECT_EQ(size.min_height, 0);
    XWMHints hints = {};
    ASSERT_TRUE(Client.WindowManagerHints(window, hints));
    // InputHint (1) and StateHint (2), so both fields checked below are marked as valid.
    EXPECT_EQ(hints.flags, 3);
    EXPECT_EQ(hints.input, 1);
    EXPECT_EQ(hints.initial_state, NormalState);
    // With this protocol announced, a window manager asks for a close by a client message instead
    // of cutting the connection. The quit callback tests rely on that message.
    EXPECT_EQ(Client.Protocols(window), std::vector<Atom>{Client.Intern("WM_DELETE_WINDOW")});

    XWindowAttributes attributes;
    // your_event_mask holds the selection of the client that asks, so the question must go over
    // the toolkit's display; over Client's connection it would describe Client.
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.your_event_mask, ExposureMask | StructureNotifyMask);
}

TEST_F(WindowTest, the_first_exposure_is_taken_and_not_dispatched) {
    ASSERT_EQ(First.Open(), WindowOpen);
    // The round trip brings any Expose the server has already sent into the queue, and XFalse
    // keeps it there. Without it the check below could pass merely because the event had not
    // arrived yet.
    XSync(display, XFalse);
    XEvent event;
    EXPECT_FALSE(XCheckTypedWindowEvent(display, WinManager.GetWindow(&First), Expose, &event));
}

TEST_F(WindowTest, the_backing_pixmap_is_the_windows_size_and_a_pixel_white_and_freed_on_close) {
    ASSERT_EQ(First.Open(), WindowOpen);
    const Window window = WindowTitled(Client, "First");
    const unsigned long pixmap = BackingPixmapOf(Client, window);
    ASSERT_NE(pixmap, 0u);
    // 10 cm × 4 cm at 35 pixels a centimetre, and a pixel more for outlines along the edges.
    EXPECT_EQ(PixmapSize(Client, pixmap), std::make_pair(351u, 141u));
    const Image whole = Client.Capture(pixmap, 0, 0, 351, 141);
    EXPECT_EQ(whole.Count(Client.NamedPixel("white")), 351 * 141);

    EXPECT_EQ(First.Close(), WindowClosed);
    FlushToolkit();
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    // XGetGeometry returns 0 when the drawable does not exist. The flush above matters here: a
    // request to free the pixmap still in the buffer would leave it alive for Client.
    EXPECT_EQ(
        XGetGeometry(Client.Connection(), pixmap, &root, &x, &y, &width, &height, &border, &depth),
        0);
}

TEST_F(WindowTest, an_empty_title_gives_two_empty_names) {
    SimpleWindow untitled("", 4.0f, 3.0f, Position(1.0f, 1.0f));
    ASSERT_EQ(untitled.Open(), WindowOpen);
    // There is no title to search by, so the id comes from the registry.
    const Window window = WinManager.GetWindow(&untitled);
    FlushToolkit();
    EXPECT_EQ(Client.Name(window), "");
    EXPECT_EQ(Client.IconName(window), "");
    XTextProperty property;
    // A nonzero result means that the property exists, so the name was set to an empty text and
    // not left out. The value is freed even with no items, as Xlib allocates a terminating byte.
    ASSERT_NE(XGetWMName(Client.Connection(), window, &property), 0);
    EXPECT_EQ(property.nitems, 0u);
    XFree(property.value);
    untitled.Close();
}

TEST_F(WindowTest, a_null_title_is_taken_as_empty) {
    SimpleWindow untitled(static_cast<const char*>(nullptr), 4.0f, 3.0f, Position(1.0f, 1.0f));
    ASSERT_EQ(untitled.Open(), WindowOpen);
    FlushToolkit();
    EXPECT_EQ(Client.Name(WinManager.GetWindow(&untitled)), "");
    untitled.Close();
}

TEST_F(WindowTest, a_fixed_size_window_has_equal_minimum_and_maximum) {
    unsigned long window = 0;
    ASSERT_EQ(CreateWindow(window, "Fixed", 10, 20, 200, 100, 1), 1);
    FlushToolkit();
    XSizeHints size = {};
    ASSERT_TRUE(Client.NormalHints(window, size));
    // The flags of an ordinary window, 0x1C, plus PMaxSize (0x20). Equal minimum and maximum sizes
    // tell a window manager that the window cannot be resized.
    EXPECT_EQ(size.flags, 0x3C);
    EXPECT_EQ(size.min_width, 200);
    EXPECT_EQ(size.max_width, 200);
    EXPECT_EQ(size.min_height, 100);
    EXPECT_EQ(size.max_height, 100);
    // This window has no SimpleWindow behind it, so TearDown would not remove it.
    XDestroyWindow(display, window);
}

TEST_F(WindowTest, a_window_of_no_size_is_created_one_pixel_large) {
    // The zero width and the negative height both end as 1 pixel; X refuses to create a window
    // with a side of 0.
    SimpleWindow tiny("Tiny", 0.0f, -2.0f, Position(1.0f, 1.0f));
    ASSERT_EQ(tiny.Open(), WindowOpen);
    FlushToolkit();
    const Rectangle area = Client.RootGeometry(WinManager.GetWindow(&tiny));
    EXPECT_EQ(area.width, 1);
    EXPECT_EQ(area.height, 1);
    tiny.Close();
}

TEST_F(WindowTest, opening_an_open_window_makes_no_request) {
    ASSERT_EQ(First.Open(), WindowOpen);
    // Each Xlib request takes the next serial number, so an unchanged number proves that nothing
    // was sent or buffered in between.
    const unsigned long serial = NextRequestSerial();
    EXPECT_EQ(First.Open(), WindowOpen);
    EXPECT_EQ(NextRequestSerial(), serial);
    EXPECT_EQ(Client.FindWindows("First").size(), 1u);
}

TEST_F(WindowTest, closing_twice_fails_and_a_failed_window_is_not_opened_again) {
    ASSERT_EQ(First.Open(), WindowOpen);
    const Window window = WindowTitled(Client, "First");
    EXPECT_EQ(First.Close(), WindowClosed);
    FlushToolkit();
    EXPECT_TRUE(Client.WaitForWindowGone(window));
    // The second Close changes the status from WindowClosed to WindowFailure, silently, unlike
    // Close on a window never opened. The failure is lasting: Open then returns it without a
    // request.
    std::string written = StdoutOf([&] { EXPECT_EQ(First.Close(), WindowFailure); });
    EXPECT_EQ(written, "");
    EXPECT_EQ(First.GetStatus(), WindowFailure);
    const unsigned long serial = NextRequestSerial();
    EXPECT_EQ(First.Open(), WindowFailure);
    EXPECT_EQ(NextRequestSerial(), serial);
    EXPECT_TRUE(Client.FindWindows("First").empty());
}

TEST_F(WindowTest, closing_a_window_never_opened_reports_and_fails) {
    const std::string written = StdoutOf([&] { EXPECT_EQ(First.Close(), WindowFailure); });
    EXPECT_EQ(written, "Window requested to remove doesn't exist\n");
}

TEST_F(WindowTest, a_window_never_opened_is_closed_and_makes_no_request) {
    // Read before the inner block, so the comparison covers the constructor, the status query and
    // the destructor at the closing brace.
    const unsigned long serial = NextRequestSerial();
    {
        SimpleWindow unopened("Unopened", 3.0f, 3.0f, Position(0.0f, 0.0f));
        EXPECT_EQ(unopened.GetStatus(), WindowClosed);
    }
    EXPECT_EQ(NextRequestSerial(), serial);
}

TEST_F(WindowTest, a_closed_window_opens_again_as_a_new_x_window) {
    ASSERT_EQ(First.Open(), WindowOpen);
    const unsigned long before = WinManager.GetWindow(&First);
    ASSERT_EQ(First.Close(), WindowClosed);
    ASSERT_EQ(First.Open(), WindowOpen);
    EXPECT_NE(WinManager.GetWindow(&First), before);
    EXPECT_NE(WindowTitled(Client, "First"), 0u);
}

TEST_F(WindowTest, destroying_an_open_window_closes_it) {
    unsigned long id = 0;
    {
        SimpleWindow scoped("Scoped", 3.0f, 3.0f, Position(1.0f, 1.0f));
        ASSERT_EQ(scoped.Open(), WindowOpen);
        // Kept in a variable because the window object is gone when the registry and the server
        // are asked about it.
        id = WinManager.GetWindow(&scoped);
    }
    EXPECT_EQ(WinManager.GetWindow(id), nullptr);
    FlushToolkit();
    EXPECT_TRUE(Client.WaitForWindowGone(id));
}

TEST_F(WindowTest, geometry_queries_answer_in_centimetres_what_the_server_shows) {
    ASSERT_EQ(First.Open(), WindowOpen);
    const Rectangle area = Client.RootGeometry(WindowTitled(Client, "First"));
    // The inner corner lies inside the 1-pixel border.
    EXPECT_EQ(First.GetXPosition(), static_cast<float>(area.x - 1) / 35);
    EXPECT_EQ(First.GetYPosition(), static_cast<float>(area.y - 1) / 35);
    EXPECT_EQ(First.GetWidth(), static_cast<float>(area.width) / 35);
    EXPECT_EQ(First.GetHeight(), static_cast<float>(area.height) / 35);
    EXPECT_EQ(First.GetPosition(), Position(First.GetXPosition(), First.GetYPosition()));
    // The centre is the window's own, from its inner corner.
    EXPECT_EQ(First.GetCenter(), Position(First.GetWidth() / 2, First.GetHeight() / 2));
}

TEST_F(WindowTest, a_configure_event_records_the_reported_geometry) {
    ASSERT_EQ(First.Open(), WindowOpen);
    // The event is handed over directly and the X window stays where it is, so the answers can
    // come only from the recorded values: 70 / 35 = 2, 35 / 35 = 1, 140 / 35 = 4 and 175 / 35 = 5.
    First.ConfigureEvent(ConfigureNotifyFor(First, 70, 35, 140, 175));
    EXPECT_EQ(First.GetPosition(), Position(2.0f, 1.0f));
    EXPECT_EQ(First.GetWidth(), 4.0f);
    EXPECT_EQ(First.GetHeight(), 5.0f);
    EXPECT_EQ(First.GetCenter(), Position(2.0f, 2.5f));
}

// The pump polls the timers, so an interval-0 timer counts the pumps.
class PumpTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(First.Open(), WindowOpen);
        First.SetTimerCallback(CountTick);
        First.StartTimer(0);
        // StartTimer has already pumped once with the timer armed, so the count is cleared last.
        Ticks = 0;
    }
};

TEST_F(PumpTest, queries_pump_once_and_get_position_three_times) {
    First.GetStatus();
    EXPECT_EQ(Ticks, 1);
    First.GetWidth();
    First.GetHeight();
    First.GetXPosition();
    First.GetYPosition();
    First.GetCenter();
    // One tick from GetStatus and one from each of the five queries since.
    EXPECT_EQ(Ticks, 6);
    Ticks = 0;
    First.GetPosition();
    EXPECT_EQ(Ticks, 3);
}

TEST_F(PumpTest, setters_pump_before_storing_the_new_callback) {
    // The pump runs while CountTick is still installed, so this call's tick goes to Ticks. The
    // next three pumps, from GetStatus and the two setters, go to OtherTicks.
    First.SetTimerCallback(CountOtherTick);
    EXPECT_EQ(Ticks, 1);
    EXPECT_EQ(OtherTicks, 0);
    First.GetStatus();
    EXPECT_EQ(OtherTicks, 1);
    First.SetQuitCallback(nullptr);
    First.SetRefreshCallback(nullptr);
    EXPECT_EQ(OtherTicks, 3);
}

TEST_F(PumpTest, start_timer_pumps_after_arming_and_stop_timer_before_disarming) {
    // The timer is already armed when StartTimer pumps, which gives the first tick. StopTimer
    // pumps while it is still armed, which gives the second; the pump of GetStatus then finds no
    // timer.
    EXPECT_EQ(First.StartTimer(0), 1);
    EXPECT_EQ(Ticks, 1);
    First.StopTimer();
    EXPECT_EQ(Ticks, 2);
    First.GetStatus();
    EXPECT_EQ(Ticks, 2);
}

TEST_F(PumpTest, set_mouse_click_callback_pumps_and_selects_button_events) {
    First.SetMouseClickCallback(nullptr);
    EXPECT_EQ(Ticks, 1);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, WinManager.GetWindow(&First), &attributes);
    // Button press (0x4) and release (0x8) are added to exposure (0x8000) and structure events
    // (0x20000). They are selected even though the callback is null.
    EXPECT_EQ(attributes.your_event_mask, 0x2800C);
}

TEST_F(PumpTest, opening_and_constructing_do_not_pump) {
    SimpleWindow another("Another", 3.0f, 3.0f, Position(1.0f, 1.0f));
    ASSERT_EQ(another.Open(), WindowOpen);
    EXPECT_EQ(Ticks, 0);
    another.Close();
    EXPECT_EQ(Ticks, 0);
}

TEST_F(PumpTest, closing_pumps_only_to_stop_an_active_timer) {
    // First's timer is active, so stopping it pumps and ticks once. Second has no timer, so its
    // Close leaves the count at 1.
    First.Close();
    EXPECT_EQ(Ticks, 1);
    ASSERT_EQ(Second.Open(), WindowOpen);
    Second.Close();
    EXPECT_EQ(Ticks, 1);
}

// The value of Ticks after each query made inside the quit callback; a nested pump would have
// raised it.
int TicksSeenInsideQuit[2];
SimpleWindow* Counted = nullptr;
int QuitThatQueriesTwice() {
    Counted->GetStatus();
    TicksSeenInsideQuit[0] = Ticks;
    Counted->GetPosition();
    TicksSeenInsideQuit[1] = Ticks;
    return 0;
}

TEST_F(PumpTest, an_operation_inside_a_pumped_dispatch_does_not_pump_again) {
    ASSERT_EQ(Second.Open(), WindowOpen);
    Counted = &First;
    Second.SetQuitCallback(QuitThatQueriesTwice);
    // Cleared after SetQuitCallback, which pumps and so ticks.
    Ticks = 0;
    Client.SendCloseRequest(WinManager.GetWindow(&Second));
    XSync(display, XFalse);
    // This one pump dispatches Second's close request and then polls the timers. Ticks is
    // therefore still 0 inside the callback and 1 afterwards.
    First.GetStatus();
    EXPECT_EQ(TicksSeenInsideQuit[0], 0);
    EXPECT_EQ(TicksSeenInsideQuit[1], 0);
    EXPECT_EQ(Ticks, 1);
    EXPECT_EQ(Second.GetStatus(), WindowClosed);
}

class TimerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(First.Open(), WindowOpen);
        First.SetTimerCallback(CountTick);
    }
};

TEST_F(TimerTest, an_interval_of_zero_fires_at_every_poll) {
    First.StartTimer(0);
    // Drops the tick that StartTimer's own pump has caused, leaving the five polls below.
    Ticks = 0;
    for (int i = 0; i < 5; ++i) {
        WinManager.CheckTimers();
    }
    EXPECT_EQ(Ticks, 5);
}

TEST_F(TimerTest, a_timer_fires_once_its_interval_has_run_out_and_never_twice_for_a_late_poll) {
    First.StartTimer(200);
    // Read after the timer was armed, so the wait below covers at least the full 600 ms.
    const uint32_t started = GetMilliseconds();
    Ticks = 0;
    WinManager.CheckTimers();
    EXPECT_EQ(Ticks, 0);
    WaitForToolkitClock(started, 600); // three intervals
    WinManager.CheckTimers();
    // The second poll follows at once and finds nothing due: the missed intervals are dropped, not
    // made up for.
    WinManager.CheckTimers();
    EXPECT_EQ(Ticks, 1);
}

int SlowTicks = 0;
uint32_t SlowTickReturned = 0;
// Takes 300 ms on the toolkit's clock.
int SlowTick() {
    ++SlowTicks;
    WaitForToolkitClock(GetMilliseconds(), 300);
    // Taken last, so that the test can measure its waits from the end of the callback.
    SlowTickReturned = GetMilliseconds();
    return 0;
}

TEST_F(TimerTest, the_next_period_starts_when_a_slow_callback_returns) {
    First.SetTimerCallback(SlowTick);
    SlowTicks = 0;
    First.StartTimer(400);
    WaitUntil(
        [] {
            WinManager.CheckTimers();
            return SlowTicks != 0;
        },
        2000);
    ASSERT_EQ(SlowTicks, 1);
    // 150 ms after the slow callback returned: 450 ms after it began, but the period runs
    // from its end.
    WaitForToolkitClock(SlowTickReturned, 150);
    WinManager.CheckTimers();
    EXPECT_EQ(SlowTicks, 1);
    // 550 ms after the first return is past the 400 ms period, so this poll finds the timer due
    // again.
    WaitForToolkitClock(SlowTickReturned, 550);
    WinManager.CheckTimers();
    EXPECT_EQ(SlowTicks, 2);
}

TEST_F(TimerTest, a_timer_without_callback_ticks_harmlessly) {
    First.SetTimerCallback(nullptr);
    First.StartTimer(0);
    WinManager.CheckTimers();
    // The timer stayed armed without a callback, so the new one ticks at the next poll without
    // another StartTimer.
    First.SetTimerCallback(CountTick);
    Ticks = 0;
    WinManager.CheckTimers();
    EXPECT_EQ(Ticks, 1);
}

TEST_F(TimerTest, start_timer_returns_one_and_a_closed_window_does_not_tick) {
    Second.SetTimerCallback(CountOtherTick);
    EXPECT_EQ(Second.StartTimer(0), 1);
    EXPECT_EQ(Second.StartTimer(-5), 1);
    // Leaves the interval at 0, so that the first poll after opening must tick. A timer armed on a
    // closed window waits for Open.
    EXPECT_EQ(Second.StartTimer(0), 1);
    WinManager.CheckTimers();
    EXPECT_EQ(OtherTicks, 0);
    ASSERT_EQ(Second.Open(), WindowOpen);
    WinManager.CheckTimers();
    EXPECT_EQ(OtherTicks, 1);
}

TEST_F(TimerTest, closing_a_window_stops_its_timer) {
    First.StartTimer(0);
    First.Close();
    // The window is opened again because a closed one would not tick anyway; this shows that Close
    // has disarmed the timer.
    ASSERT_EQ(First.Open(), WindowOpen);
    Ticks = 0;
    WinManager.CheckTimers();
    EXPECT_EQ(Ticks, 0);
}

// Timer callbacks take no arguments, so the windows to close are passed through globals.
SimpleWindow* ClosedByTimer[2];
int CloseBothWindows() {
    ++Ticks;
    ClosedByTimer[0]->Close();
    ClosedByTimer[1]->Close();
    return 0;
}

// The poll must survive losing both the entry it is at and the one after it. Second's timer is due
// as well but must not tick once its window is closed, while First, further on, must still get its
// turn.
TEST_F(TimerTest, a_timer_callback_may_close_its_own_and_the_next_window) {
    ASSERT_EQ(Second.Open(), WindowOpen);
    ASSERT_EQ(Third.Open(), WindowOpen);
    // The registry lists Third, Second, First; Third's callback closes itself and Second.
    ClosedByTimer[0] = &Third;
    ClosedByTimer[1] = &Second;
    Third.SetTimerCallback(CloseBothWindows);
    Second.SetTimerCallback(CountOtherTick);
    Second.StartTimer(0);
    First.StartTimer(0);
    Ticks = OtherTicks = 0;
    // Arming Third's timer pumps, and the pump polls the timers.
    Third.StartTimer(0);
    EXPECT_EQ(OtherTicks, 0);
    EXPECT_EQ(Ticks, 2); // Third's callback, then First's
    EXPECT_EQ(Third.GetStatus(), WindowClosed);
    EXPECT_EQ(Second.GetStatus(), WindowClosed);
}

int QuitCalls = 0;
// Null makes the callback just count its calls.
SimpleWindow* ClosedByQuit = nullptr;
int QuitClosingAnother() {
    ++QuitCalls;
    if (ClosedByQuit != nullptr) {
        ClosedByQuit->Close();
    }
    return 0;
}

// First's quit callback closes a window: another one, or First itself.
struct QuitCase {
    const char* name;
    bool closesItsOwn;
    int secondStatus;
    // Also the expected result of WinManager.Empty(): ApiEnd is called once when the last window
    // closes, and not while one is open.
    int apiEndCalls;
};

// GoogleTest finds this by its name and the parameter's type, and uses it to show the case in
// messages.
void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitCallbackTest : public WindowTest, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitCallbackTest, a_quit_callback_may_close) {
    ASSERT_EQ(First.Open(), WindowOpen);
    ASSERT_EQ(Second.Open(), WindowOpen);
    QuitCalls = 0;
    // With Second closed by the callback and First by its own request, the registry empties: 1 and
    // 1. With First closed by its own callback, the toolkit must not close it again, which would
    // leave WindowFailure; Second stays open: 0 and 0.
    ClosedByQuit = GetParam().closesItsOwn ? &First : &Second;
    First.SetQuitCallback(QuitClosingAnother);
    const std::string written = StdoutOf([&] {
        Client.SendCloseRequest(WinManager.GetWindow(&First));
        SyncAndPump();
    });
    ClosedByQuit = nullptr;
    EXPECT_EQ(written, "");
    EXPECT_EQ(QuitCalls, 1);
    EXPECT_EQ(First.GetStatus(), WindowClosed);
    EXPECT_EQ(Second.GetStatus(), GetParam().secondStatus);
    EXPECT_EQ(WinManager.Empty(), GetParam().apiEndCalls);
    EXPECT_EQ(ApiEndCalls, GetParam().apiEndCalls);
}

// The last argument names the tests after their case. GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Windows, QuitCallbackTest,
    testing::Values(QuitCase{"another_window_and_end_the_registry", false, WindowClosed, 1},
                    QuitCase{"its_own_window_without_closing_it_twice", true, WindowOpen, 0}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(WindowTest, the_quit_callback_result_does_not_stop_the_close) {
    ASSERT_EQ(First.Open(), WindowOpen);
    ASSERT_EQ(Second.Open(), WindowOpen);
    First.SetQuitCallback([]() { return 1; });
    Client.SendCloseRequest(WinManager.GetWindow(&First));
    SyncAndPump();
    EXPECT_EQ(First.GetStatus(), WindowClosed);
}

TEST_F(WindowTest, a_window_destroyed_by_another_client_is_closed_without_requests_on_it) {
    ASSERT_EQ(First.Open(), WindowOpen);
    ASSERT_EQ(Second.Open(), WindowOpen);
    QuitCalls = 0;
    ClosedByQuit = nullptr;
    First.SetQuitCallback(QuitClosingAnother);
    // An active timer makes the close take the path that stops one, on a window that no longer
    // exists.
    First.StartTimer(50);
    const Window window = WinManager.GetWindow(&First);
    // The toolkit learns of this through a DestroyNotify event, which its StructureNotifyMask
    // selects. The quit callback still runs, once.
    Client.DestroyWindow(window);
    SyncAndPump();
    EXPECT_EQ(QuitCalls, 1);
    EXPECT_EQ(First.GetStatus(), WindowClosed);
    // A request on the vanished window would have been an X error, which ends this program.
    XSync(display, XFalse);
}

TEST_F(WindowTest, terminate_closes_every_registered_window_through_the_queue) {
    ASSERT_EQ(First.Open(), WindowOpen);
    ASSERT_EQ(Second.Open(), WindowOpen);
    ASSERT_EQ(Third.Open(), WindowOpen);
    QuitCalls = 0;
    ClosedByQuit = nullptr;
    for (SimpleWindow* window : {&First, &Second, &Third}) {
        window->SetQuitCallback(QuitClosingAnother);
    }
    Terminate();
    // Terminate has only queued the close requests, so the windows are still registered. The pump
    // below closes all three, and ApiEnd is called once, after the last.
    EXPECT_EQ(WinManager.Empty(), 0);
    SyncAndPump();
    EXPECT_EQ(QuitCalls, 3);
    EXPECT_EQ(WinManager.Empty(), 1);
    EXPECT_EQ(ApiEndCalls, 1);
}

TEST_F(WindowTest, terminate_with_no_window_sends_nothing) {
    const unsigned long serial = NextRequestSerial();
    Terminate();
    EXPECT_EQ(NextRequestSerial(), serial);
}

TEST(Clock, milliseconds_follow_the_wall_clock) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    const uint32_t expected =
        static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
    // Both values wrap at 2^32, and the unsigned difference stays right across the wrap: 5 -
    // 4294967290 gives 11. A clock behind the expected time would give a huge difference and fail.
    EXPECT_LE(GetMilliseconds() - expected, 50u);
}

} // namespace
