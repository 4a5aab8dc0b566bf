// Input for games inside a running application: key releases and held keys, pointer moves,
// the wheel, presses and the button of each, the callbacks' lifecycle and the event selection.
// Input comes from XTest; the events are dispatched and the timers polled as the main loop
// does. Runs on a 1024 × 768 screen (35 pixels a centimetre), without and with a window
// manager.
#include <algorithm>

#include "Dispatch.h"
#include "InProcess.h"
#include "Input.h"
#include "Toolkit.h"

namespace {

// The callbacks are plain functions that are given a place or a key but no window, so they reach
// the window through this pointer. SetUp sets it and TearDown clears it.
SimpleWindow* Subject = nullptr;
// Every callback's call in the order they came: "press Left", "release Left", "move x y",
// "drag x y 1", "wheel -1", "down x y 3", "click x y 3".
std::vector<std::string> Log;
// What IsKeyDown("Right") said at each timer tick.
std::vector<bool> RightHeld;

// Places are compared as text, and std::to_string writes six decimals, so 2 cm reads "2.000000".
std::string Place(const Position& position) {
    return std::to_string(position.GetXDistance()) + " " + std::to_string(position.GetYDistance());
}
std::string Place(int x, int y) {
    // Expected places go through the toolkit's own conversion, so they are rounded as the reported
    // ones are and the texts can be compared exactly.
    return Place(Position(d_to_l(x), d_to_l(y)));
}
std::string Button() {
    // The button is asked for while the callback runs, since it reads as 0 once the event is over.
    return std::to_string(Subject->GetMouseButton());
}

int RecordPress(const std::string& key) {
    Log.push_back("press " + key);
    return 0;
}
int RecordPressOrRepeat(const std::string& key) {
    // The question is put during the press itself, which is when the answer tells a first press
    // from a repeat.
    Log.push_back((Subject->IsKeyRepeat() ? "repeat " : "press ") + key);
    return 0;
}
int RecordRelease(const std::string& key) {
    Log.push_back("release " + key);
    return 0;
}
int RecordOtherRelease(const std::string& key) {
    // The different wording shows which of two release callbacks ran after one has replaced the
    // other.
    Log.push_back("other release " + key);
    return 0;
}
int RecordMove(const Position& position) {
    Log.push_back("move " + Place(position));
    return 0;
}
int RecordDrag(const Position& position) {
    Log.push_back("drag " + Place(position) + " " + Button());
    return 0;
}
int RecordWheel(int steps) {
    Log.push_back("wheel " + std::to_string(steps));
    return 0;
}
int RecordDown(const Position& position) {
    Log.push_back("down " + Place(position) + " " + Button());
    return 0;
}
int RecordClick(const Position& position) {
    Log.push_back("click " + Place(position) + " " + Button());
    return 0;
}
int SampleRight() {
    // One sample is taken at each tick, so a key that seems up for a moment between two repeats
    // leaves a false among the trues.
    RightHeld.push_back(Subject->IsKeyDown("Right"));
    return 0;
}

// Dispatches for the time given, as a program runs on.
void DispatchFor(int milliseconds) {
    // This runs for the whole time whatever happens, unlike DispatchUntil, so it suits the checks
    // that nothing more arrives.
    const int64_t end = NowMs() + milliseconds;
    while (NowMs() < end) {
        DispatchQueued();
        SleepMs(10);
    }
}

long SelectedEvents(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // The server gives here the mask of the client that asks, so the question must go over the
    // toolkit's own connection. It is also a round trip, so selections sent just before are
    // already in force.
    return attributes.your_event_mask;
}

// These are the events a window selects with no callback set, 0x28000 as a number; the masks for
// callbacks are added to them.
constexpr long CreationEvents = ExposureMask | StructureNotifyMask;
constexpr long ClickEvents = ButtonPressMask | ButtonReleaseMask | CreationEvents;
// Key events alone would not be enough to follow held keys: a release can go to another window
// once the keyboard or the pointer has left, so those two changes are selected as well.
constexpr long KeyStateEvents = KeyPressMask | KeyReleaseMask | FocusChangeMask | LeaveWindowMask;

// One window, "Game", 10 × 6 cm at (2, 2) cm; the log starts empty.
class GameInputTest : public testing::Test {
public:
    void SetUp() override {
        // Events left by an earlier test are dropped before the log is emptied and the new window
        // becomes the subject.
        DiscardToolkitEvents();
        Log.clear();
        RightHeld.clear();
        Subject = &Target;
    }
    void TearDown() override {
        // The server keeps a key down after the test that pressed it has ended, also when that
        // test stopped at a failed check. These releases keep it from leaking into the next test,
        // and letting go of a key that is already up does no harm.
        for (const char* key : {"Right", "Left", "Up", "a", "space", "Shift_L"}) {
            PressKeysym(Client, key, false);
        }
        for (int button = 1; button <= 3; ++button) {
            Client.Release(button);
        }
        if (Target.GetStatus() == WindowOpen) {
            Target.Close();
        }
        DiscardToolkitEvents();
        Subject = nullptr;
    }
    Window OpenWithKeyboard() {
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns the window.
        EXPECT_EQ(Target.Open(), WindowOpen);
        const Window window = WinManager.GetWindow(&Target);
        FlushToolkit();
        // Keys sent before the window has the keyboard would go elsewhere. The events of the
        // opening are then dispatched and the log emptied, so each test starts from its own input
        // only.
        EXPECT_TRUE(WaitForKeyboard(Client, window));
        DispatchQueued();
        Log.clear();
        return window;
    }
    void MoveInWindow(Window window, int x, int y) {
        // XTest moves the pointer in screen coordinates, so the window's place is asked for each
        // time; a window manager may have put it somewhere other than requested.
        const Rectangle area = Client.RootGeometry(window);
        Client.MoveTo(area.x + x, area.y + y);
    }
    // Moves in the window, then waits until the toolkit has reported the move.
    void MoveAndWait(Window window, int x, int y) {
        // This works only with RecordMove set, and compares just the last line, so moves reported
        // on the way do not matter.
        MoveInWindow(window, x, y);
        EXPECT_TRUE(DispatchUntil([&] {
            return !Log.empty() && Log.back() == "move " + Place(x, y);
        })) << x
            << " " << y;
    }
    // Gives the keyboard to a window of another client; it goes back where it was when the
    // window goes.
    void TakeTheKeyboardAway() {
        const Window other = Client.Cover({600, 500, 100, 100});
        Thief = other;
        Client.Sync();
        // The server refuses to give the keyboard to a window that is not yet viewable, so the
        // cover must be on the screen first.
        ASSERT_TRUE(WaitUntil([&] { return Client.Viewable(other); }, 3000));
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(Client.Connection(), &focus, &revert);
        // The focus is set to fall back in the manner in which it was held: to the pointer's
        // window if it followed the pointer, else to the parent.
        XSetInputFocus(Client.Connection(), other,
                       focus == PointerRoot ? RevertToPointerRoot : RevertToParent, CurrentTime);
        Client.Sync();
    }
    // Destroys the window that took the keyboard, which goes back where it was.
    void GiveTheKeyboardBack() {
        // The check lets this be called after any case, whether or not it took the keyboard.
        if (Thief != 0) {
            Client.DestroyWindow(Thief);
            Client.Sync();
            Thief = 0;
        }
    }
    XClient Client;
    Window Thief = 0;
    // It is built anew for each test, closed and with no callbacks set.
    SimpleWindow Target{"Game", 10.0f, 6.0f, Position(2.0f, 2.0f)};
};

// A keyboard that repeats a held key after 100 ms, 25 times a second; with the server's
// detectable auto-repeat, and with the toolkit's own pair dropping where the server repeats
// releases too.
class HeldKeyTest : public GameInputTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GameInputTest::SetUp();
        // The repeat rate belongs to the server and not to one client, so the old one is saved
        // before it is changed and put back in TearDown.
        XkbGetAutoRepeatRate(Client.Connection(), XkbUseCoreKbd, &Delay, &Interval);
        XkbSetAutoRepeatRate(Client.Connection(), XkbUseCoreKbd, 100, 40);
        Client.Sync();
    }
    void TearDown() override {
        XkbSetAutoRepeatRate(Client.Connection(), XkbUseCoreKbd, Delay, Interval);
        Client.Sync();
        GameInputTest::TearDown();
    }
    // Without the parameter, the server repeats releases too for the toolkit's connection.
    void RepeatReleasesTooUnlessPressesOnly() {
        if (!GetParam()) {
            // The server's mode and the toolkit's flag have to change together: the flag says
            // whether the server leaves out the releases between repeats, and the toolkit must
            // drop those itself when it does not. The mode is kept per client, so it is set on the
            // toolkit's connection.
            XkbSetDetectableAutoRepeat(display, XFalse, nullptr);
            quillby::RepeatsPressesOnly = false;
        }
    }
    void RestoreDetectableAutoRepeat() {
        if (!GetParam()) {
            XBool supported = XFalse;
            XkbSetDetectableAutoRepeat(display, XTrue, &supported);
            // The flag is taken from the server's answer, so a server that cannot do it leaves the
            // toolkit dropping the pairs itself.
            quillby::RepeatsPressesOnly = supported != XFalse;
        }
    }
    // SetUp overwrites both with the server's own rate, which TearDown then restores.
    unsigned int Delay = 660;
    unsigned int Interval = 40;
};

TEST_P(HeldKeyTest, a_key_held_for_half_a_second_is_let_go_once) {
    Target.SetKeyCallback(RecordPress);
    Target.SetKeyReleaseCallback(RecordRelease);
    Target.SetTimerCallback(SampleRight);
    // A tick every 20 ms gives about 25 samples while the key is held for 500 ms.
    Target.StartTimer(20);
    OpenWithKeyboard();
    RepeatReleasesTooUnlessPressesOnly();
    ASSERT_TRUE(PressKeysym(Client, "Right", true));
    // The first press comes at once and the repeats from 100 ms on, every 40 ms, so around eleven
    // presses are possible. The checks below ask for far fewer, to allow for a slow machine.
    DispatchFor(500);
    ASSERT_TRUE(PressKeysym(Client, "Right", false));
    EXPECT_TRUE(DispatchUntil([] { return !Log.empty() && Log.back() == "release Right"; }));
    // The extra time would bring out a second release, and it lets some ticks see the key up.
    DispatchFor(100);
    Target.StopTimer();
    // This comes before the checks, since a failed ASSERT leaves the test at once and would skip
    // it.
    RestoreDetectableAutoRepeat();

    // Auto-repeat repeats the press; the one release comes last.
    ASSERT_GE(Log.size(), 5u);
    EXPECT_EQ(Log.back(), "release Right");
    // All lines but the last must be presses, so a release let through between two repeats fails
    // here.
    EXPECT_EQ(std::vector<std::string>(Log.begin(), Log.end() - 1),
              std::vector<std::string>(Log.size() - 1, "press Right"));
    // The ticks saw the key up until its press came, then down throughout, then up for good.
    const auto down = std::find(RightHeld.begin(), RightHeld.end(), true);
    // The samples are split in three: up, down and up again. If the key was never seen down, both
    // marks are at the end and the length check below fails.
    const auto up = std::find(down, RightHeld.end(), false);
    EXPECT_LE(down - RightHeld.begin(), 3);
    EXPECT_GE(up - down, 8);
    // One true after the first false would mean that the key flickered while it was held.
    EXPECT_EQ(std::count(up, RightHeld.end(), true), 0);
    EXPECT_GE(RightHeld.end() - up, 3);
    EXPECT_FALSE(Target.IsKeyDown("Right"));
}

TEST_P(HeldKeyTest, a_keys_first_press_is_told_from_its_repeats) {
    // No release callback: the first IsKeyRepeat makes the window follow its keys.
    Target.SetKeyCallback(RecordPressOrRepeat);
    OpenWithKeyboard();
    RepeatReleasesTooUnlessPressesOnly();
    // The second round shows that letting the key go makes the next press a first one again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(PressKeysym(Client, "Right", true));
        DispatchFor(400);
        ASSERT_TRUE(PressKeysym(Client, "Right", false));
        DispatchFor(100);
    }
    RestoreDetectableAutoRepeat();
    // Each round: a first press, then repeats only.
    ASSERT_GE(Log.size(), 6u);
    EXPECT_EQ(Log.front(), "press Right");
    // The search starts after the first line, so it finds where the second round begins. The two
    // distances below then ask for at least two repeats in each round.
    const auto second = std::find(Log.begin() + 1, Log.end(), "press Right");
    ASSERT_NE(second, Log.end());
    EXPECT_GE(second - Log.begin(), 3);
    EXPECT_GE(Log.end() - second, 3);
    for (auto line = Log.begin(); line != Log.end(); ++line) {
        if (line != Log.begin() && line != second) {
            EXPECT_EQ(*line, "repeat Right");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AutoRepeat, HeldKeyTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             // The words become part of the test's name, in which only letters,
                             // digits and underscores may stand.
                             return param.param ? "server_repeats_presses_only"
                                                : "server_repeats_releases_too";
                         });

TEST_F(GameInputTest, a_key_held_as_the_pointer_leaves_and_let_go_outside_is_let_go) {
    Target.SetKeyReleaseCallback(RecordRelease);
    const Window window = OpenWithKeyboard();
    ASSERT_TRUE(PressKeysym(Client, "Right", true));
    ASSERT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("Right"); }));
    const Rectangle area = Client.RootGeometry(window);
    // The pointer goes 100 pixels beyond the lower right corner. Where the keyboard follows the
    // pointer, the release then never reaches this window.
    Client.MoveTo(area.x + area.width + 100, area.y + area.height + 100);
    DispatchFor(100);
    PressKeysym(Client, "Right", false);
    EXPECT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown("Right"); }));
    DispatchFor(100);
    // There must be one release, whether the window learnt of it from the key or from the
    // keyboard's going; both together must not report it twice.
    EXPECT_EQ(Log, (std::vector<std::string>{"release Right"}));
}

TEST_F(GameInputTest, two_keys_held_together_are_down_together_and_let_go_one_by_one) {
    Target.SetKeyReleaseCallback(RecordRelease);
    OpenWithKeyboard();
    ASSERT_TRUE(PressKeysym(Client, "Left", true));
    ASSERT_TRUE(PressKeysym(Client, "Up", true));
    ASSERT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("Left") && Target.IsKeyDown("Up"); }));
    PressKeysym(Client, "Left", false);
    ASSERT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown("Left"); }));
    // Letting one key go must not clear the other, as it would if the window kept only the latest
    // key.
    EXPECT_TRUE(Target.IsKeyDown("Up"));
    PressKeysym(Client, "Up", false);
    ASSERT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown("Up"); }));
    EXPECT_EQ(Log, (std::vector<std::string>{"release Left", "release Up"}));
}

TEST_F(GameInputTest, a_held_key_answers_to_its_reported_name_and_its_keysym_names) {
    struct Case {
        // The first of the names is the one waited for, and the reported lines are the whole log
        // of the case. Space is reported as the character itself, so its line ends in two spaces.
        const char* Keysym;
        std::vector<const char*> Names; // what IsKeyDown is true for
        std::vector<std::string> Reported;
    };
    const Case cases[] = {
        {"space", {" ", "space"}, {"release  "}},
        {"a", {"a"}, {"release a"}},
        {"Left", {"Left"}, {"release Left"}},
        // Modifiers are held, though their press and release report nothing.
        {"Shift_L", {"Shift_L"}, {}},
        {"Control_L", {"Control_L"}, {}},
    };
    Target.SetKeyReleaseCallback(RecordRelease);
    OpenWithKeyboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keysym);
        // Each case is compared with the whole log, so nothing may be left from the one before.
        Log.clear();
        ASSERT_TRUE(PressKeysym(Client, c.Keysym, true));
        EXPECT_TRUE(DispatchUntil([&] { return Target.IsKeyDown(c.Names.front()); }));
        for (const char* name : c.Names) {
            EXPECT_TRUE(Target.IsKeyDown(name)) << name;
        }
        // A key that was not pressed must read as up, or an answer of true for any name would
        // pass.
        EXPECT_FALSE(Target.IsKeyDown("Right"));
        PressKeysym(Client, c.Keysym, false);
        EXPECT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown(c.Names.front()); }));
        EXPECT_EQ(Log, c.Reported);
    }
}

TEST_F(GameInputTest, a_key_beyond_ascii_is_let_go_by_the_character_its_press_reported) {
    // The layout may have no key for this letter, so a spare key is given it before the window
    // opens.
    MapSpareKeys(Client, {"eacute"});
    Target.SetKeyCallback(RecordPress);
    Target.SetKeyReleaseCallback(RecordRelease);
    OpenWithKeyboard();
    ASSERT_TRUE(PressKeysym(Client, "eacute", true));
    ASSERT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("\u00e9"); }));
    EXPECT_TRUE(Target.IsKeyDown("eacute"));
    PressKeysym(Client, "eacute", false);
    ASSERT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown("\u00e9"); }));
    // Only the ends of the log are compared, so a repeated press in between would not matter.
    EXPECT_EQ(Log.front(), "press \u00e9");
    EXPECT_EQ(Log.back(), "release \u00e9");
}

TEST_F(GameInputTest, a_key_typed_with_shift_is_let_go_by_the_name_its_press_reported) {
    Target.SetKeyCallback(RecordPress);
    Target.SetKeyReleaseCallback(RecordRelease);
    OpenWithKeyboard();
    PressKeysym(Client, "Shift_L", true);
    PressKeysym(Client, "a", true);
    ASSERT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("A"); }));
    // While held, the key answers both to the name it was reported by and to its name without
    // Shift.
    EXPECT_TRUE(Target.IsKeyDown("a"));
    // Shift let go first: the key is still the "A" that was pressed.
    PressKeysym(Client, "Shift_L", false);
    PressKeysym(Client, "a", false);
    ASSERT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown("A"); }));
    // Shift went down first, yet the first line is the letter's, so the modifier reported nothing.
    EXPECT_EQ(Log.front(), "press A");
    // By now Shift is up and the same key would read as "a", so the release has to use the name
    // kept from the press.
    EXPECT_EQ(Log.back(), "release A");
}

TEST_F(GameInputTest, losing_the_keyboard_lets_every_held_key_go) {
    Target.SetKeyReleaseCallback(RecordRelease);
    OpenWithKeyboard();
    ASSERT_TRUE(PressKeysym(Client, "a", true));
    ASSERT_TRUE(PressKeysym(Client, "Left", true));
    ASSERT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("a") && Target.IsKeyDown("Left"); }));
    TakeTheKeyboardAway();
    // Both releases are waited for, and they must come in the order in which the keys were
    // pressed.
    ASSERT_TRUE(DispatchUntil([&] { return Log.size() == 2; }));
    EXPECT_EQ(Log, (std::vector<std::string>{"release a", "release Left"}));
    EXPECT_FALSE(Target.IsKeyDown("a"));
    EXPECT_FALSE(Target.IsKeyDown("Left"));
    // The keys let go afterwards, elsewhere, report nothing more.
    PressKeysym(Client, "a", false);
    PressKeysym(Client, "Left", false);
    DispatchFor(100);
    EXPECT_EQ(Log.size(), 2u);
}

TEST_F(GameInputTest, closing_the_window_lets_every_held_key_go) {
    Target.SetKeyReleaseCallback(RecordRelease);
    OpenWithKeyboard();
    ASSERT_TRUE(PressKeysym(Client, "a", true));
    ASSERT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("a"); }));
    Target.Close();
    // The key is still down on the keyboard here; it is the closing that makes the window forget
    // it.
    EXPECT_FALSE(Target.IsKeyDown("a"));
    PressKeysym(Client, "a", false);
    OpenWithKeyboard();
    EXPECT_FALSE(Target.IsKeyDown("a"));
    // OpenWithKeyboard empties the log, so this covers what comes after the second opening: the
    // release made while the window was closed must not turn up late.
    EXPECT_EQ(Log, std::vector<std::string>{});
}

// A window made with new, which each callback below deletes; the log says which ran.
SimpleWindow* Doomed = nullptr;
void DeleteDoomed(const std::string& what) {
    // The line is logged before the window goes, and the pointer is cleared after, which is the
    // sign the test waits for.
    Log.push_back(what);
    delete Doomed;
    Doomed = nullptr;
}
int DeleteOnRelease(const std::string& key) {
    // The text is put together before the deletion, so the key's name is not read afterwards. The
    // function then returns into the toolkit, which must not touch the window any more.
    DeleteDoomed("release " + key);
    return 0;
}
int DeleteOnMove(const Position&) {
    DeleteDoomed("move");
    return 0;
}
int DeleteOnWheel(int) {
    DeleteDoomed("wheel");
    return 0;
}
int DeleteOnPress(const Position&) {
    DeleteDoomed("press");
    return 0;
}

TEST_F(GameInputTest, each_new_callback_may_delete_its_window) {
    struct Case {
        const char* Name;
        void (*Set)(SimpleWindow&);
        // The cases are lambdas without captures, which convert to plain function pointers, so the
        // fixture is handed to them; its members are public for that reason.
        void (*Act)(GameInputTest&, Window);
    };
    const Case cases[] = {
        {"release", [](SimpleWindow& w) { w.SetKeyReleaseCallback(DeleteOnRelease); },
         [](GameInputTest& t, Window) {
             PressKeysym(t.Client, "a", true);
             PressKeysym(t.Client, "Left", true);
             // Waiting for the second key makes sure that the window holds both before the first
             // release deletes it.
             EXPECT_TRUE(DispatchUntil([] { return Doomed->IsKeyDown("Left"); }));
             PressKeysym(t.Client, "a", false);
         }},
        // Two keys held when the keyboard goes: the first release deletes the window, and the
        // second is not reported to it.
        {"focus", [](SimpleWindow& w) { w.SetKeyReleaseCallback(DeleteOnRelease); },
         [](GameInputTest& t, Window) {
             PressKeysym(t.Client, "a", true);
             PressKeysym(t.Client, "Left", true);
             EXPECT_TRUE(DispatchUntil([] { return Doomed->IsKeyDown("Left"); }));
             t.TakeTheKeyboardAway();
         }},
        {"move", [](SimpleWindow& w) { w.SetMouseMoveCallback(DeleteOnMove); },
         [](GameInputTest& t, Window window) { t.MoveInWindow(window, 20, 20); }},
        {"wheel", [](SimpleWindow& w) { w.SetMouseWheelCallback(DeleteOnWheel); },
         [](GameInputTest& t, Window) {
             t.Client.Press(4);
             t.Client.Release(4);
         }},
        {"press", [](SimpleWindow& w) { w.SetMousePressCallback(DeleteOnPress); },
         [](GameInputTest& t, Window) {
             t.Client.Press(1);
             t.Client.Release(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.clear();
        Doomed = new SimpleWindow("Doomed", 8.0f, 6.0f, Position(1.0f, 1.0f));
        ASSERT_EQ(Doomed->Open(), WindowOpen);
        const Window window = WinManager.GetWindow(Doomed);
        FlushToolkit();
        ASSERT_TRUE(WaitForKeyboard(Client, window));
        DispatchQueued();
        // The callback is set only now, after the opening has been dispatched, so a move or
        // release left over from it cannot delete the window too soon.
        c.Set(*Doomed);
        Log.clear();
        c.Act(*this, window);
        EXPECT_TRUE(DispatchUntil([] { return Doomed == nullptr; }));
        DispatchFor(50);
        // Exactly one callback may run. With two keys held when the keyboard goes, a second line
        // would mean a report to a deleted window.
        EXPECT_EQ(Log.size(), 1u);
        PressKeysym(Client, "a", false);
        PressKeysym(Client, "Left", false);
        DispatchFor(50);
        // This matters only if the case failed to delete the window; otherwise the pointer is null
        // and nothing happens.
        delete Doomed;
        Doomed = nullptr;
        // The next case waits for the keyboard, which would not come while the other client's
        // window still held it.
        GiveTheKeyboardBack();
    }
}

TEST_F(GameInputTest, is_key_down_alone_watches_the_keys_from_its_first_call) {
    const Window window = OpenWithKeyboard();
    EXPECT_EQ(SelectedEvents(window), CreationEvents);
    // The answer is false, but the call has an effect that lasts: it selects the key events, as
    // the next line shows. A key pressed before it would not be known.
    EXPECT_FALSE(Target.IsKeyDown("a"));
    EXPECT_EQ(SelectedEvents(window), CreationEvents | KeyStateEvents);
    ASSERT_TRUE(PressKeysym(Client, "a", true));
    EXPECT_TRUE(DispatchUntil([&] { return Target.IsKeyDown("a"); }));
    PressKeysym(Client, "a", false);
    EXPECT_TRUE(DispatchUntil([&] { return !Target.IsKeyDown("a"); }));
}

TEST_F(GameInputTest, moves_with_no_button_then_a_drag_then_moves_again) {
    Target.SetMouseMoveCallback(RecordMove);
    Target.SetMouseDragCallback(RecordDrag);
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    MoveAndWait(window, 35, 35);
    MoveAndWait(window, 70, 35);
    Log.clear();
    Client.Press(1);
    MoveInWindow(window, 105, 70);
    // The press itself logs nothing, since no press callback is set, so the first line is the
    // drag. It is waited for before the release, which would otherwise end the drag.
    ASSERT_TRUE(DispatchUntil([] { return !Log.empty(); }));
    Client.Release(1);
    ASSERT_TRUE(DispatchUntil([] { return Log.size() == 2; }));
    MoveAndWait(window, 140, 70);
    // Movement with the button down goes to the drag callback alone, and the click is reported
    // where the button was let go, not where it was pressed.
    EXPECT_EQ(Log, (std::vector<std::string>{"drag " + Place(105, 70) + " 1",
                                             "click " + Place(105, 70) + " 1",
                                             "move " + Place(140, 70)}));
}

TEST_F(GameInputTest, queued_moves_are_reported_once_at_the_last_place) {
    Target.SetMouseMoveCallback(RecordMove);
    const Window window = OpenWithKeyboard();
    MoveAndWait(window, 10, 10);
    Log.clear();
    // While the server is grabbed it serves no other client, so nothing comes between the thirty
    // moves.
    XGrabServer(Client.Connection());
    for (int step = 1; step <= 30; ++step) {
        MoveInWindow(window, 10 + 7 * step, 10 + 3 * step);
    }
    XUngrabServer(Client.Connection());
    Client.Sync();
    SleepMs(100);
    // The toolkit dispatches once, after all the moves have had time to arrive. The last one is at
    // 10 + 7 * 30 = 220 and 10 + 3 * 30 = 100, the only place that may be reported.
    DispatchQueued();
    EXPECT_EQ(Log, std::vector<std::string>{"move " + Place(220, 100)});
}

TEST_F(GameInputTest, wheel_steps_go_to_the_wheel_callback_and_not_to_clicks) {
    Target.SetMouseWheelCallback(RecordWheel);
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    MoveInWindow(window, 70, 70);
    // The server sends the wheel as buttons: 4 is a step up, reported as 1, and 5 a step down,
    // reported as -1.
    for (int button : {4, 4, 4, 5, 5}) {
        Client.Press(button);
        Client.Release(button);
    }
    ASSERT_TRUE(DispatchUntil([] { return Log.size() == 5; }));
    // The further wait would bring out clicks from the same buttons, which must not come while a
    // wheel callback is set.
    DispatchFor(50);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"wheel 1", "wheel 1", "wheel 1", "wheel -1", "wheel -1"}));
}

TEST_F(GameInputTest, without_a_wheel_callback_wheel_steps_are_clicks) {
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    MoveInWindow(window, 70, 70);
    // With no wheel callback the same two buttons arrive as ordinary clicks, under their own
    // numbers 4 and 5.
    for (int button : {4, 5}) {
        Client.Press(button);
        Client.Release(button);
    }
    ASSERT_TRUE(DispatchUntil([] { return Log.size() == 2; }));
    EXPECT_EQ(Log, (std::vector<std::string>{"click " + Place(70, 70) + " 4",
                                             "click " + Place(70, 70) + " 5"}));
}

TEST_F(GameInputTest, each_button_reports_its_number_on_press_click_and_drag) {
    Target.SetMousePressCallback(RecordDown);
    Target.SetMouseClickCallback(RecordClick);
    Target.SetMouseDragCallback(RecordDrag);
    const Window window = OpenWithKeyboard();
    std::vector<std::string> expected;
    for (int button = 1; button <= 3; ++button) {
        SCOPED_TRACE(button);
        // Each button has a column of its own, 35, 70 and 105, so a place left over from the round
        // before would show.
        const int x = 35 * button;
        MoveInWindow(window, x, 35);
        Client.Press(button);
        // The expected lines of this button are added only at the end of the round, so the waits
        // count one, two and three beyond those of earlier rounds.
        ASSERT_TRUE(DispatchUntil([&] { return Log.size() == expected.size() + 1; }));
        MoveInWindow(window, x, 70);
        ASSERT_TRUE(DispatchUntil([&] { return Log.size() == expected.size() + 2; }));
        Client.Release(button);
        ASSERT_TRUE(DispatchUntil([&] { return Log.size() == expected.size() + 3; }));
        const std::string number = std::to_string(button);
        expected.insert(expected.end(), {"down " + Place(x, 35) + " " + number,
                                         "drag " + Place(x, 70) + " " + number,
                                         "click " + Place(x, 70) + " " + number});
    }
    EXPECT_EQ(Log, expected);
    // Outside an event no button is the current one, although button 3 was the last reported.
    EXPECT_EQ(Target.GetMouseButton(), 0);
}

TEST_F(GameInputTest, a_press_is_reported_before_its_release) {
    Target.SetMousePressCallback(RecordDown);
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    MoveInWindow(window, 70, 35);
    Client.Press(1);
    ASSERT_TRUE(DispatchUntil([] { return !Log.empty(); }));
    // The button stays down meanwhile, and the log must not grow: the click belongs to the
    // release.
    DispatchFor(100);
    EXPECT_EQ(Log, std::vector<std::string>{"down " + Place(70, 35) + " 1"});
    Client.Release(1);
    ASSERT_TRUE(DispatchUntil([] { return Log.size() == 2; }));
    EXPECT_EQ(Log.back(), "click " + Place(70, 35) + " 1");
}

TEST_F(GameInputTest, without_the_new_callbacks_the_selection_and_requests_are_unchanged) {
    const Window window = OpenWithKeyboard();
    EXPECT_EQ(SelectedEvents(window), CreationEvents);
    // Requests still on their way are settled first, so that the serial can only move through the
    // calls that follow.
    SyncAndPump();
    const unsigned long before = NextRequestSerial();
    Target.SetKeyReleaseCallback(nullptr);
    Target.SetMouseMoveCallback(nullptr);
    Target.SetMouseWheelCallback(nullptr);
    Target.SetMousePressCallback(nullptr);
    EXPECT_EQ(Target.GetMouseButton(), 0);
    // Clearing callbacks that were never set, and asking for the button, must send nothing to the
    // server.
    EXPECT_EQ(NextRequestSerial(), before);
    Target.SetMouseClickCallback(RecordClick);
    // The number is ButtonPress 0x4, ButtonRelease 0x8, Exposure 0x8000 and StructureNotify
    // 0x20000 together. Written out, it holds the selection fixed even if the constants above
    // change.
    EXPECT_EQ(SelectedEvents(window), 0x2800C);
}

TEST_F(GameInputTest, each_callback_selects_its_events_while_set) {
    struct Case {
        const char* Name;
        // The flag says whether to set the callback or to clear it, so one function serves both
        // halves of the loop.
        void (*Set)(SimpleWindow&, bool);
        long Events;
    };
    const Case cases[] = {
        {"release",
         [](SimpleWindow& w, bool on) { w.SetKeyReleaseCallback(on ? RecordRelease : nullptr); },
         KeyStateEvents},
        {"move",
         [](SimpleWindow& w, bool on) { w.SetMouseMoveCallback(on ? RecordMove : nullptr); },
         PointerMotionMask},
        {"wheel",
         [](SimpleWindow& w, bool on) { w.SetMouseWheelCallback(on ? RecordWheel : nullptr); },
         ButtonPressMask},
        {"press",
         [](SimpleWindow& w, bool on) { w.SetMousePressCallback(on ? RecordDown : nullptr); },
         ButtonPressMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new window for each case starts from the creation events alone, so no earlier case can
        // have added to its mask.
        SimpleWindow fresh("Game case", 4.0f, 3.0f, Position(2.0f, 2.0f));
        ASSERT_EQ(fresh.Open(), WindowOpen);
        const Window window = WinManager.GetWindow(&fresh);
        c.Set(fresh, true);
        EXPECT_EQ(SelectedEvents(window), CreationEvents | c.Events);
        fresh.SetMouseClickCallback(RecordClick);
        EXPECT_EQ(SelectedEvents(window), ClickEvents | c.Events);
        c.Set(fresh, false);
        // The wheel and press cases share ButtonPressMask with the click callback, so clearing
        // them must not take away the events that clicks still need.
        EXPECT_EQ(SelectedEvents(window), ClickEvents);
        fresh.Close();
    }
}

TEST_F(GameInputTest, callbacks_set_before_open_hold_and_a_replaced_one_takes_over) {
    Target.SetKeyReleaseCallback(RecordRelease);
    Target.SetMouseMoveCallback(RecordMove);
    Target.SetMouseWheelCallback(RecordWheel);
    Target.SetMousePressCallback(RecordDown);
    const Window window = OpenWithKeyboard();
    // The exact mask shows that opening selects for all the callbacks together, and not only for
    // the last one set.
    EXPECT_EQ(SelectedEvents(window),
              CreationEvents | KeyStateEvents | PointerMotionMask | ButtonPressMask);
    MoveAndWait(window, 50, 50);
    ASSERT_TRUE(TypeKeysym(Client, "a"));
    // The log is not empty here, because MoveAndWait has left its line, so reading the last one is
    // allowed.
    ASSERT_TRUE(DispatchUntil([] { return Log.back() == "release a"; }));
    // The callback is replaced on an open window, and the next key must go to the new one without
    // a reopening.
    Target.SetKeyReleaseCallback(RecordOtherRelease);
    ASSERT_TRUE(TypeKeysym(Client, "b"));
    ASSERT_TRUE(DispatchUntil([] { return Log.back() == "other release b"; }));
    Client.Press(4);
    Client.Release(4);
    ASSERT_TRUE(DispatchUntil([] { return Log.back() == "wheel 1"; }));
    Client.Press(1);
    // The pointer has not moved since, so the press is reported where the earlier move ended.
    ASSERT_TRUE(DispatchUntil([] { return Log.back() == "down " + Place(50, 50) + " 1"; }));
    Client.Release(1);
}

} // namespace
