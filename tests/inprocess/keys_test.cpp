// Keys and drags inside a running application: key names, modifiers, drag places and motion
// compression, the callbacks' lifecycle, the event selection and the dispatch results. Input
// comes from XTest; the events are dispatched as the main loop does. Runs on a 1024 × 768
// screen (35 pixels a centimetre), without and with a window manager.
#include "InProcess.h"
#include "Input.h"
#include "Toolkit.h"

namespace {

// The recordings live outside the fixture so that the plain functions below can fill them while
// events are dispatched. They outlast each test, which is why SetUp empties all four.
std::vector<std::string> Keys;
std::vector<std::string> OtherKeys;
std::vector<Position> Drags;
// Drags and clicks in the order they came, as "drag x y" and "click".
std::vector<std::string> Log;

int RecordKey(const std::string& key) {
    Keys.push_back(key);
    return 0;
}
int RecordOtherKey(const std::string& key) {
    OtherKeys.push_back(key);
    return 0;
}
// Writes to both recordings: Drags for exact places, Log for the order of drags against clicks.
// The Log entry holds the raw distances, so expected entries must be built with d_to_l as well.
int RecordDrag(const Position& position) {
    Drags.push_back(position);
    Log.push_back("drag " + std::to_string(position.GetXDistance()) + " " +
                  std::to_string(position.GetYDistance()));
    return 0;
}
int RecordClick(const Position&) {
    Log.push_back("click");
    return 0;
}

// How many events of the type for the window wait in the toolkit's queue; takes none.
int Queued(Window window, int type) {
    // A lambda without captures is needed to convert to Xlib's function pointer, so the target,
    // the type and the running count travel through the XPointer argument.
    struct Count {
        Window Target;
        int Type;
        int Seen;
    } count = {window, type, 0};
    XEvent event;
    // The predicate answers False for each event, so Xlib walks the whole queue and removes
    // nothing; the count is a side effect of being asked. Returning True for a match would take
    // that event away from the later dispatch.
    XCheckIfEvent(
        display, &event,
        [](Display*, XEvent* queued, XPointer argument) {
            Count& c = *reinterpret_cast<Count*>(argument);
            c.Seen += queued->xany.window == c.Target && queued->type == c.Type ? 1 : 0;
            return XFalse;
        },
        reinterpret_cast<XPointer>(&count));
    return count.Seen;
}

// your_event_mask holds what this connection selected, without the events a window manager chose
// on the same window. Asking is itself a request to the server, so it must stay outside any
// stretch in which request serials are compared.
long SelectedEvents(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    return attributes.your_event_mask;
}

// Exposure is 0x8000 and structure notification 0x20000, 0x28000 together; the two button masks
// add 0x4 and 0x8, which makes ClickEvents 0x2800C.
constexpr long CreationEvents = ExposureMask | StructureNotifyMask;
constexpr long ClickEvents = ButtonPressMask | ButtonReleaseMask | CreationEvents;
// ButtonMotionMask brings motion while a button is held and none otherwise. Selecting the press as
// well gives this client X's automatic pointer grab, which keeps the motion coming after the
// pointer has left the window.
constexpr long DragEvents = ButtonPressMask | ButtonMotionMask;

// One window, "Keys", 10 × 6 cm at (2, 2) cm; the recordings start empty.
class KeysTest : public testing::Test {
protected:
    void SetUp() override {
        DiscardToolkitEvents();
        Keys.clear();
        OtherKeys.clear();
        Drags.clear();
        Log.clear();
    }
    // A test may have closed the window itself, hence the check. Button 1 is released here because
    // an assertion that fails in mid-drag would leave it held on the server, where the next test
    // would meet it; the events this causes are then discarded.
    void TearDown() override {
        if (Target.GetStatus() == WindowOpen) {
            Target.Close();
        }
        Client.Release(1);
        DiscardToolkitEvents();
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The wait
    // matters: keys typed before the window has the keyboard would go elsewhere. After a reopen
    // the window must be asked for again, as here.
    Window OpenWithKeyboard() {
        EXPECT_EQ(Target.Open(), WindowOpen);
        const Window window = WinManager.GetWindow(&Target);
        FlushToolkit();
        EXPECT_TRUE(WaitForKeyboard(Client, window));
        return window;
    }
    // Root coordinates of a point given in pixels from the window's inner corner.
    void MoveInWindow(Window window, int x, int y) {
        // The geometry is read at each call, since a window manager may have put the window
        // somewhere other than asked. Negative points are allowed and land left of or above the
        // window.
        const Rectangle area = Client.RootGeometry(window);
        Client.MoveTo(area.x + x, area.y + y);
    }
    // Presses button 1 and waits until the press has reached the toolkit's queue: a window
    // manager holds the pointer still until it has passed the press on, and motion made
    // meanwhile would be reported at the later place.
    void PressAndWait(Window window) {
        // Counting beforehand lets a second stroke wait for its own press while the first one is
        // still queued undispatched.
        const int before = Queued(window, ButtonPress);
        Client.Press(1);
        EXPECT_TRUE(WaitUntil(
            [&] {
                // XFalse keeps the events that the round trip brings in; XTrue would throw the
                // queue away, with the press being waited for.
                XSync(display, XFalse);
                return Queued(window, ButtonPress) > before;
            },
            3000));
    }
    // Converts with the toolkit's own d_to_l, so expected and reported places are rounded alike.
    // At this scale 70 pixels stand for 2 cm and -35 for -1 cm.
    static Position Place(int x, int y) { return Position(d_to_l(x), d_to_l(y)); }
    XClient Client;
    SimpleWindow Target{"Keys", 10.0f, 6.0f, Position(2.0f, 2.0f)};
};

struct KeyCase {
    const char* Modifier; // held while typing, or null
    const char* Keysym;   // what is typed
    const char* Reported;
};

TEST_F(KeysTest, a_key_reports_its_printable_character_or_its_keysym_name) {
    // Return, Escape, BackSpace, Tab and Delete do have ASCII codes, but not printable ones, so
    // their names are expected. Control with a must give "a" and not the control character 1. The
    // "&" on a shifted 7 assumes a US layout.
    const KeyCase cases[] = {
        {nullptr, "a", "a"},           {"Shift_L", "a", "A"},
        {nullptr, "z", "z"},           {nullptr, "7", "7"},
        {"Shift_L", "7", "&"},         {nullptr, "space", " "},
        {nullptr, "question", "?"},    {nullptr, "Left", "Left"},
        {nullptr, "Right", "Right"},   {nullptr, "Up", "Up"},
        {nullptr, "Down", "Down"},     {nullptr, "Return", "Return"},
        {nullptr, "Escape", "Escape"}, {nullptr, "BackSpace", "BackSpace"},
        {nullptr, "Tab", "Tab"},       {nullptr, "Delete", "Delete"},
        {nullptr, "F1", "F1"},         {"Control_L", "a", "a"},
    };
    Target.SetKeyCallback(RecordKey);
    OpenWithKeyboard();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.Modifier != nullptr ? c.Modifier : "") + " " + c.Keysym);
        Keys.clear();
        if (c.Modifier != nullptr) {
            ASSERT_TRUE(PressKeysym(Client, c.Modifier, true));
        }
        ASSERT_TRUE(TypeKeysym(Client, c.Keysym));
        // The modifier is released before anything is dispatched. That does no harm, because a key
        // event carries the modifier state of the moment it was pressed.
        if (c.Modifier != nullptr) {
            PressKeysym(Client, c.Modifier, false);
        }
        ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));
        // Dispatching what is left after the first report lets a surplus one, such as from the
        // modifier or a key release, show up in the comparison below.
        DispatchQueued();
        EXPECT_EQ(Keys, std::vector<std::string>{c.Reported});
    }
}

TEST_F(KeysTest, a_key_that_types_a_character_beyond_ascii_reports_it_in_utf8) {
    const KeyCase cases[] = {
        {nullptr, "eacute", "\u00e9"},         {nullptr, "Cyrillic_zhe", "\u0436"},
        {nullptr, "Greek_alpha", "\u03b1"},    {nullptr, "EuroSign", "\u20ac"},
        {nullptr, "dead_acute", "dead_acute"},
    };
    std::vector<const char*> keysyms;
    for (const KeyCase& c : cases) {
        keysyms.push_back(c.Keysym);
    }
    // The layout need not have these keysyms, so they are put on spare keys first. dead_acute
    // types no character by itself and is therefore expected under its name.
    MapSpareKeys(Client, keysyms);
    Target.SetKeyCallback(RecordKey);
    OpenWithKeyboard();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Keysym);
        Keys.clear();
        ASSERT_TRUE(TypeKeysym(Client, c.Keysym));
        ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));
        DispatchQueued();
        EXPECT_EQ(Keys, std::vector<std::string>{c.Reported});
    }
}

TEST_F(KeysTest, a_modifier_key_alone_reports_nothing_but_is_handled) {
    Target.SetKeyCallback(RecordKey);
    OpenWithKeyboard();
    for (const char* modifier : {"Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L"}) {
        ASSERT_TRUE(TypeKeysym(Client, modifier)) << modifier;
    }
    // The "b" marks the end: events arrive in order, so once it is reported the modifiers typed
    // before it have been dispatched, and finding it alone shows that they reported nothing.
    ASSERT_TRUE(TypeKeysym(Client, "b"));
    ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));
    EXPECT_EQ(Keys, std::vector<std::string>{"b"});

    // A hand-made press goes straight to DispatchMessage, since the result cannot be seen through
    // the main loop. Result 1 means handled although the callback was not called.
    XEvent shift = {};
    shift.xkey.type = KeyPress;
    shift.xkey.display = display;
    shift.xkey.window = WinManager.GetWindow(&Target);
    shift.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
    EXPECT_EQ(WinManager.DispatchMessage(shift, &Target), 1);
    EXPECT_EQ(Keys, std::vector<std::string>{"b"});
}

TEST_F(KeysTest, a_held_key_reports_again_as_it_repeats) {
    Target.SetKeyCallback(RecordKey);
    OpenWithKeyboard();
    ASSERT_TRUE(PressKeysym(Client, "r", true));
    // The outcome is stored rather than asserted, so that the key is released even when no repeats
    // came; otherwise it would go on repeating into the following tests.
    const bool repeated = DispatchUntil([] { return Keys.size() >= 3; }, 5000);
    PressKeysym(Client, "r", false);
    EXPECT_TRUE(repeated);
    // How many repeats arrive depends on timing, so the comparison takes the recorded number and
    // asks that all of them be "r".
    EXPECT_EQ(Keys, std::vector<std::string>(Keys.size(), "r"));
}

TEST_F(KeysTest, the_dispatch_result_is_handled_only_with_a_callback) {
    const Window window = OpenWithKeyboard();
    // Zeroed, so the key event has no modifiers and the motion no button in its state. The motion
    // is still expected to count as a drag once a callback is set.
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.display = display;
    key.xkey.window = window;
    key.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym("a"));
    XEvent motion = {};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = display;
    motion.xmotion.window = window;
    motion.xmotion.x = 70;
    motion.xmotion.y = 35;

    // The same two events are dispatched before and after the callbacks are set: 2 means left
    // unhandled, 1 handled. The motion at (70, 35) pixels must arrive as (2, 1) cm.
    EXPECT_EQ(WinManager.DispatchMessage(key, &Target), 2);
    EXPECT_EQ(WinManager.DispatchMessage(motion, &Target), 2);
    Target.SetKeyCallback(RecordKey);
    Target.SetMouseDragCallback(RecordDrag);
    EXPECT_EQ(WinManager.DispatchMessage(key, &Target), 1);
    EXPECT_EQ(WinManager.DispatchMessage(motion, &Target), 1);
    EXPECT_EQ(Keys, std::vector<std::string>{"a"});
    ASSERT_EQ(Drags.size(), 1u);
    EXPECT_EQ(Drags[0], Position(2.0f, 1.0f));
}

TEST_F(KeysTest, callbacks_set_before_open_hold_once_open_and_after_a_reopen) {
    Target.SetKeyCallback(RecordKey);
    Target.SetMouseDragCallback(RecordDrag);
    // The second pass opens the same object again without setting the callbacks anew.
    // ButtonReleaseMask is missing from the expected selection because no click callback is set.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Keys.clear();
        const Window window = OpenWithKeyboard();
        EXPECT_EQ(SelectedEvents(window), CreationEvents | KeyPressMask | DragEvents);
        ASSERT_TRUE(TypeKeysym(Client, "k"));
        ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));
        EXPECT_EQ(Keys, std::vector<std::string>{"k"});
        Target.Close();
    }
}

TEST_F(KeysTest, a_replaced_callback_takes_the_keys_and_a_cleared_one_stops_them) {
    Target.SetKeyCallback(RecordKey);
    const Window window = OpenWithKeyboard();
    ASSERT_TRUE(TypeKeysym(Client, "a"));
    ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));

    Target.SetKeyCallback(RecordOtherKey);
    ASSERT_TRUE(TypeKeysym(Client, "b"));
    ASSERT_TRUE(DispatchUntil([] { return !OtherKeys.empty(); }));
    EXPECT_EQ(Keys, std::vector<std::string>{"a"});
    EXPECT_EQ(OtherKeys, std::vector<std::string>{"b"});

    Target.SetKeyCallback(nullptr);
    // With no callback left the key press is no longer selected at all, so the server stops
    // sending it.
    EXPECT_EQ(SelectedEvents(window), CreationEvents);
    ASSERT_TRUE(TypeKeysym(Client, "c"));
    // Nothing will be reported, so there is nothing to wait for. Syncing the client first makes
    // sure that the server has handled the typing before the queue is emptied; without it the test
    // could pass too early.
    Client.Sync();
    DispatchQueued();
    EXPECT_EQ(Keys, std::vector<std::string>{"a"});
    EXPECT_EQ(OtherKeys, std::vector<std::string>{"b"});
}

TEST_F(KeysTest, without_key_or_drag_callbacks_the_selection_and_requests_are_unchanged) {
    const Window window = OpenWithKeyboard();
    EXPECT_EQ(SelectedEvents(window), CreationEvents);
    // What the window manager sent is dispatched first: under a reparenting one, checking a
    // configure notification may ask the server where the window is.
    SyncAndPump();
    // Equal serials before and after prove that clearing callbacks that were never set sends no
    // request. No call that asks the server may come between the two readings.
    const unsigned long before = NextRequestSerial();
    Target.SetKeyCallback(nullptr);
    Target.SetMouseDragCallback(nullptr);
    EXPECT_EQ(NextRequestSerial(), before);
    Target.SetMouseClickCallback(RecordClick);
    EXPECT_EQ(SelectedEvents(window), ClickEvents);
    // Spells the mask out as a number, so that a mistake in the constants above cannot hide by
    // being on both sides of the comparison.
    EXPECT_EQ(SelectedEvents(window), 0x2800C);
}

TEST_F(KeysTest, every_selection_includes_the_key_and_drag_events_while_set) {
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    Target.SetKeyCallback(RecordKey);
    EXPECT_EQ(SelectedEvents(window), ClickEvents | KeyPressMask);
    Target.SetMouseDragCallback(RecordDrag);
    EXPECT_EQ(SelectedEvents(window), ClickEvents | KeyPressMask | DragEvents);
    // Setting the click callback again must rebuild the full selection and not fall back to the
    // click events alone.
    Target.SetMouseClickCallback(RecordClick);
    EXPECT_EQ(SelectedEvents(window), ClickEvents | KeyPressMask | DragEvents);
    // Clicks and drags share ButtonPressMask. Clearing the drag callback must take away the motion
    // but leave the press, which clicks still need.
    Target.SetKeyCallback(nullptr);
    Target.SetMouseDragCallback(nullptr);
    EXPECT_EQ(SelectedEvents(window), ClickEvents);
}

TEST_F(KeysTest, a_drag_reports_its_path_in_centimetres) {
    Target.SetMouseDragCallback(RecordDrag);
    const Window window = OpenWithKeyboard();
    MoveInWindow(window, 35, 35);
    Client.Press(1);
    const int path[][2] = {{70, 35}, {105, 52}, {140, 70}, {141, 140}};
    std::vector<Position> expected;
    for (const auto& point : path) {
        MoveInWindow(window, point[0], point[1]);
        expected.push_back(Place(point[0], point[1]));
        // Dispatching after each move keeps the motions from waiting together in the queue, where
        // they would be compressed into one report.
        ASSERT_TRUE(DispatchUntil([&] { return Drags.size() == expected.size(); }));
    }
    Client.Release(1);
    EXPECT_EQ(Drags, expected);

    // Without a button held, moving is no drag.
    MoveInWindow(window, 200, 100);
    Client.Sync();
    DispatchQueued();
    EXPECT_EQ(Drags, expected);
}

TEST_F(KeysTest, a_drag_that_leaves_the_window_goes_on_with_places_outside_it) {
    Target.SetMouseDragCallback(RecordDrag);
    const Window window = OpenWithKeyboard();
    MoveInWindow(window, 35, 35);
    Client.Press(1);
    MoveInWindow(window, -35, 35);
    // The press began inside the window, so the automatic grab still reports motion 35 pixels left
    // of it, as a place of -1 cm.
    ASSERT_TRUE(DispatchUntil([] { return !Drags.empty(); }));
    Client.Release(1);
    EXPECT_EQ(Drags.back(), Place(-35, 35));
}

TEST_F(KeysTest, a_queued_drag_is_reported_once_at_its_last_place) {
    Target.SetMouseDragCallback(RecordDrag);
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    MoveInWindow(window, 10, 10);
    PressAndWait(window);
    for (int step = 1; step <= 30; ++step) {
        // Thirty moves end at (10 + 210, 10 + 90), that is (220, 100), the one place that may be
        // reported.
        MoveInWindow(window, 10 + 7 * step, 10 + 3 * step);
    }
    Client.Release(1);
    // Once the release is in the queue, so is the motion before it, since events keep their order.
    // Nothing has been dispatched yet, so the whole stroke is there to be compressed.
    ASSERT_TRUE(WaitUntil(
        [&] {
            XSync(display, XFalse);
            return Queued(window, ButtonRelease) == 1;
        },
        3000));
    DispatchQueued();
    EXPECT_EQ(Log, (std::vector<std::string>{"drag " + std::to_string(d_to_l(220)) + " " +
                                                 std::to_string(d_to_l(100)),
                                             "click"}));
}

TEST_F(KeysTest, compressing_motion_never_joins_two_drags) {
    Target.SetMouseDragCallback(RecordDrag);
    Target.SetMouseClickCallback(RecordClick);
    const Window window = OpenWithKeyboard();
    for (int stroke = 0; stroke < 2; ++stroke) {
        // The strokes run at heights 35 and 105, so their reports can be told apart. Compression
        // that looked past a release or a press would lose the first stroke's place, and the Log
        // would not alternate drag and click.
        const int top = 35 + 70 * stroke;
        MoveInWindow(window, 35, top);
        PressAndWait(window);
        MoveInWindow(window, 70, top);
        MoveInWindow(window, 105, top);
        Client.Release(1);
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            XSync(display, XFalse);
            return Queued(window, ButtonRelease) == 2;
        },
        3000));
    DispatchQueued();
    const std::string x = std::to_string(d_to_l(105));
    EXPECT_EQ(Log,
              (std::vector<std::string>{"drag " + x + " " + std::to_string(d_to_l(35)), "click",
                                        "drag " + x + " " + std::to_string(d_to_l(105)), "click"}));
}

TEST_F(KeysTest, a_changed_keyboard_map_is_read) {
    Target.SetKeyCallback(RecordKey);
    OpenWithKeyboard();
    ASSERT_TRUE(TypeKeysym(Client, "a"));
    ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));

    int first = 0, last = 0;
    XDisplayKeycodes(Client.Connection(), &first, &last);
    int unused = 0;
    // Searches from the highest keycode down for a key with nothing on its first level.
    // XGetKeyboardMapping allocates the list, so it is freed in each round.
    for (int key = last; key >= first && unused == 0; --key) {
        int perKey = 0;
        KeySym* levels =
            XGetKeyboardMapping(Client.Connection(), static_cast<KeyCode>(key), 1, &perKey);
        if (levels != nullptr && levels[0] == NoSymbol) {
            unused = key;
        }
        XFree(levels);
    }
    ASSERT_NE(unused, 0);
    KeySym f20 = XStringToKeysym("F20");
    // The server answers a changed map with a MappingNotify. Xlib translates keys from a map it
    // keeps, so F20 comes out right only if the toolkit refreshes that map before it looks at the
    // key press.
    XChangeKeyboardMapping(Client.Connection(), unused, 1, &f20, 1);
    Client.Sync();
    Keys.clear();
    ASSERT_TRUE(TypeKeysym(Client, "F20"));
    ASSERT_TRUE(DispatchUntil([] { return !Keys.empty(); }));
    EXPECT_EQ(Keys, std::vector<std::string>{"F20"});
    // The keyboard map belongs to the server and outlasts the test, so the key is made empty
    // again.
    KeySym nothing = NoSymbol;
    XChangeKeyboardMapping(Client.Connection(), unused, 1, &nothing, 1);
    Client.Sync();
}

} // namespace
