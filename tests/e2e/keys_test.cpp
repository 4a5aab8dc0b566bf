// Keys and drags in whole programs: which window gets the keys, keys held back by an alert
// or by ApiMain, and a drag callback slower than the pointer. Runs without and with a window
// manager (WithWindowManager.* only with one, WithoutWindowManager.* only without).
#include <gtest/gtest.h>

#include "Driver.h"
#include "Input.h"

namespace {

// The lines of the program's output that begin with the prefix.
std::vector<std::string> LinesStarting(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only lines ended by a newline count: with the prefix "drag ", the output "ready\ndrag 1
    // 2\ndrag 3" gives just "drag 1 2", because the last line may still be half written.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        // A line shorter than the prefix compares unequal, so it needs no length check of its own.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class Keys : public ApplicationTest {
protected:
    // The place is given from the window's own corner; the click needs root coordinates, so the
    // window's present position is looked up at each call.
    void ClickIn(Window window, int x, int y) {
        const Rectangle area = Client.RootGeometry(window);
        Client.Click(area.x + x, area.y + y);
    }
    // Sends the requests without waiting for one window to go before asking the next. The titles
    // must cover the windows still open, since the program is then expected to end.
    void CloseAll(ChildProcess& program, std::initializer_list<const char*> titles) {
        for (const char* title : titles) {
            Client.SendCloseRequest(Client.WaitForWindow(title));
        }
        ExpectCleanExit(program);
    }
};

TEST_F(Keys, a_clicked_window_gets_the_keys) {
    auto program = Start("two");
    const Window one = WaitForListeningWindow(Client, "One", KeyPressMask);
    ASSERT_NE(one, 0u);
    const Window two = WaitForListeningWindow(Client, "Two", KeyPressMask);
    ASSERT_NE(two, 0u);
    // One is clicked again after Two, so the test also covers the keyboard coming back to a window
    // that had lost it.
    for (const auto& [window, key, line] :
         {std::tuple{one, "a", "One a\n"}, std::tuple{two, "b", "Two b\n"},
          std::tuple{one, "Return", "One Return\n"}}) {
        ClickIn(window, 40, 40);
        // The click moves the keyboard only after the program or window manager has acted on it; a
        // key typed sooner could still go to the window that had it before.
        ASSERT_TRUE(WaitForKeyboard(Client, window));
        ASSERT_TRUE(TypeKeysym(Client, key));
        ASSERT_TRUE(program->WaitForOutput(line)) << program->Output();
    }
    CloseAll(*program, {"One", "Two"});
    // Comparing the whole output also shows that no key was reported twice or by both windows.
    EXPECT_EQ(program->Output(), "ready\nOne a\nTwo b\nOne Return\n");
}

// The alert that listens for keys, and its "O K" button, once both are up.
std::pair<Window, Window> WaitForKeyedAlert(XClient& client) {
    Window alert = 0;
    Window button = 0;
    // Both windows are set together, in the same round, so the button stands for the pair: after 5
    // s without a match the result is {0, 0}, and callers need to test only the button.
    WaitUntil(
        [&] {
            for (Window candidate : client.FindWindows("Alert")) {
                for (Window child : client.Children(candidate)) {
                    // The title alone does not prove that the alert is ready. The child must be on
                    // the screen and listen for button releases, and its parent for keys, or a
                    // click or key sent now could be lost.
                    if (client.Listens(child, ButtonReleaseMask) && client.Viewable(child) &&
                        client.Listens(candidate, KeyPressMask)) {
                        alert = candidate;
                        button = child;
                    }
                }
            }
            return button != 0;
        },
        5000);
    return {alert, button};
}

// The alert has the keyboard: the window manager gave it, or the pointer is held in it.
bool WaitForAlertKeyboard(XClient& client, Window alert) {
    return WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            // The focus can be PointerRoot instead of a window. Keys then go to whatever is under
            // the pointer, which is why the pointer is asked for as well.
            XGetInputFocus(client.Connection(), &focus, &revert);
            Window root = 0;
            Window under = 0;
            int x = 0;
            int y = 0;
            unsigned int state = 0;
            // The positions are not used, so x and y each serve twice. What matters is the child
            // of the root under the pointer; it equals the alert only when no window manager frame
            // lies around it, and with a manager the focus test applies instead.
            XQueryPointer(client.Connection(), client.Root(), &root, &under, &x, &y, &x, &y,
                          &state);
            return focus == alert || (focus == PointerRoot && under == alert);
        },
        5000);
}

TEST_F(Keys, keys_put_on_the_keyboard_after_the_first_key_are_named_as_they_type) {
    auto program = Start("two");
    const Window one = WaitForListeningWindow(Client, "One", KeyPressMask);
    ASSERT_NE(one, 0u);
    ClickIn(one, 40, 40);
    ASSERT_TRUE(WaitForKeyboard(Client, one));
    // Each key is put on the keyboard just before it is typed, after the program has read the
    // keyboard's map for the first.
    for (const auto& [keysym, line] : {std::pair{"a", "One a\n"}, std::pair{"eacute", "One é\n"},
                                       std::pair{"Cyrillic_zhe", "One ж\n"}}) {
        // "a" is typed with the keyboard as it is, which makes the program read the map; only the
        // later keys are bound afresh, so it has to notice the change.
        if (std::string(keysym) != "a") {
            BindSpareKeys(Client, {keysym});
        }
        ASSERT_TRUE(TypeKeysym(Client, keysym));
    }
    // The three lines are awaited as one text, so they must come in this order with nothing
    // between them.
    EXPECT_TRUE(program->WaitForOutput("One a\nOne é\nOne ж\n")) << program->Output();
    CloseAll(*program, {"One", "Two"});
}

TEST_F(Keys, keys_queued_behind_an_alert_arrive_after_it) {
    auto program = Start("alert");
    const Window one = WaitForListeningWindow(Client, "One", KeyPressMask);
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(WaitForKeyboard(Client, one));
    // With the server held, all three keys reach the window before the first one can bring the
    // alert up: a key typed once the alert holds the pointer would go to the alert instead.
    XGrabServer(Client.Connection());
    for (const char* key : {"a", "b", "c"}) {
        ASSERT_TRUE(TypeKeysym(Client, key));
    }
    // Xlib only buffers this request. The Sync after it sends it, and until then the server does
    // not serve the program, which could neither read the keys nor open the alert.
    XUngrabServer(Client.Connection());
    Client.Sync();
    ASSERT_TRUE(program->WaitForOutput("One a\n")) << program->Output();
    const Window button = WaitForKeyedAlert(Client).second;
    ASSERT_NE(button, 0u);
    // "b" and "c" already wait in the window's queue, and must not be reported while the alert is
    // up.
    EXPECT_EQ(program->Output(), "ready\nOne a\n");
    const Rectangle area = Client.RootGeometry(button);
    Client.Click(area.x + area.width / 2, area.y + area.height / 2);
    // "One c" is the last line expected, so once it is there "One b" must be too, and the windows
    // can be closed without cutting off a key.
    ASSERT_TRUE(program->WaitForOutput("One c\n")) << program->Output();
    CloseAll(*program, {"One"});
    EXPECT_EQ(program->Output(), "ready\nOne a\nalert over\nOne b\nOne c\n");
}

TEST_F(Keys, keys_typed_while_an_alert_is_up_arrive_after_it_in_order) {
    auto program = Start("alert");
    const Window one = WaitForListeningWindow(Client, "One", KeyPressMask);
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(WaitForKeyboard(Client, one));
    ASSERT_TRUE(TypeKeysym(Client, "a"));
    const auto [alert, button] = WaitForKeyedAlert(Client);
    ASSERT_NE(button, 0u);
    // Without this wait a key could be typed before the alert has the keyboard and reach the
    // window directly, which is the case of the test above and not of this one.
    ASSERT_TRUE(WaitForAlertKeyboard(Client, alert));
    for (const char* key : {"b", "c", "Return"}) {
        ASSERT_TRUE(TypeKeysym(Client, key));
    }
    Client.Sync();
    EXPECT_EQ(program->Output(), "ready\nOne a\n");
    const Rectangle area = Client.RootGeometry(button);
    Client.Click(area.x + area.width / 2, area.y + area.height / 2);
    ASSERT_TRUE(program->WaitForOutput("One Return\n")) << program->Output();
    CloseAll(*program, {"One"});
    // Return comes out as a key of the window, after "alert over": it is kept like the letters and
    // does not answer the alert.
    EXPECT_EQ(program->Output(), "ready\nOne a\nalert over\nOne b\nOne c\nOne Return\n");
}

TEST_F(Keys, keys_typed_at_an_alert_come_after_the_keys_queued_before_it) {
    auto program = Start("alert");
    const Window one = WaitForListeningWindow(Client, "One", KeyPressMask);
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(WaitForKeyboard(Client, one));
    // "b" is queued for the window before the alert that "a" brings up.
    XGrabServer(Client.Connection());
    // The two sources are kept apart on purpose: "b" goes to the window's queue here, "c" and
    // Return go to the alert below. The expected output has the queued key first.
    for (const char* key : {"a", "b"}) {
        ASSERT_TRUE(TypeKeysym(Client, key));
    }
    XUngrabServer(Client.Connection());
    Client.Sync();
    const auto [alert, button] = WaitForKeyedAlert(Client);
    ASSERT_NE(button, 0u);
    ASSERT_TRUE(WaitForAlertKeyboard(Client, alert));
    for (const char* key : {"c", "Return"}) {
        ASSERT_TRUE(TypeKeysym(Client, key));
    }
    Client.Sync();
    const Rectangle area = Client.RootGeometry(button);
    Client.Click(area.x + area.width / 2, area.y + area.height / 2);
    ASSERT_TRUE(program->WaitForOutput("One Return\n")) << program->Output();
    CloseAll(*program, {"One"});
    EXPECT_EQ(program->Output(), "ready\nOne a\nalert over\nOne b\nOne c\nOne Return\n");
}

TEST_F(Keys, releases_wheel_moves_and_presses_queued_behind_an_alert_arrive_after_it) {
    auto program = Start("game-alert");
    // The window must listen for both releases and motion before the input is sent, since the
    // server does not deliver events that nobody has selected.
    const Window one = WaitForListeningWindow(Client, "One", KeyReleaseMask | PointerMotionMask);
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(WaitForKeyboard(Client, one));
    const Rectangle area = Client.RootGeometry(one);
    // All of it reaches the window before the first key can bring the alert up.
    XGrabServer(Client.Connection());
    ASSERT_TRUE(PressKeysym(Client, "a", true));
    ASSERT_TRUE(PressKeysym(Client, "a", false));
    // X reports a wheel step as a press and release of button 4. The expected output has a single
    // "wheel 1" for the pair.
    Client.Press(4);
    Client.Release(4);
    Client.MoveTo(area.x + 30, area.y + 30);
    Client.Press(3);
    Client.Release(3);
    XUngrabServer(Client.Connection());
    Client.Sync();
    ASSERT_TRUE(program->WaitForOutput("One a\n")) << program->Output();
    const Window button = WaitForKeyedAlert(Client).second;
    ASSERT_NE(button, 0u);
    // A key typed while the alert is up is kept, its release too.
    ASSERT_TRUE(TypeKeysym(Client, "b"));
    // Nothing announces that a key was held back, so the program gets a moment in which it could
    // wrongly report one.
    SleepMs(100);
    EXPECT_EQ(program->Output(), "ready\nOne a\n");
    const Rectangle okay = Client.RootGeometry(button);
    Client.Click(okay.x + okay.width / 2, okay.y + okay.height / 2);
    // Either of these two lines may be the last to arrive, so both are awaited before the window
    // is closed.
    ASSERT_TRUE(program->WaitForOutput("press 3\n")) << program->Output();
    ASSERT_TRUE(program->WaitForOutput("release b\n")) << program->Output();
    CloseAll(*program, {"One"});
    const std::string output = program->Output();
    // These four lines must stand together and in this order. Where the lines of "b" fall around
    // them is left open; only their own order is checked.
    const std::string queued = "release a\nwheel 1\nmove\npress 3\n";
    const std::string first = "ready\nOne a\nalert over\n";
    EXPECT_EQ(output.compare(0, first.size(), first), 0) << output;
    EXPECT_NE(output.find(queued), std::string::npos) << output;
    EXPECT_LT(output.find("One b\n"), output.find("release b\n")) << output;
    // The sizes add up only if the output holds the expected lines and nothing more, which catches
    // a repeated event that the searches above would miss.
    EXPECT_EQ(output.size(),
              first.size() + queued.size() + std::string("One b\nrelease b\n").size())
        << output;
}

TEST_F(Keys, a_slow_drag_callback_sees_the_latest_place_and_no_backlog) {
    auto program = Start("slow-drag");
    const Window one = WaitForListeningWindow(Client, "One", ButtonMotionMask);
    ASSERT_NE(one, 0u);
    const Rectangle area = Client.RootGeometry(one);
    Client.MoveTo(area.x + 10, area.y + 10);
    Client.Press(1);
    const int steps = 60;
    // The last step puts the pointer at 10 + 3 * 60 = 190 and 10 + 2 * 60 = 130 inside the window,
    // so the last drag line must be "drag 190 130".
    for (int step = 1; step <= steps; ++step) {
        Client.MoveTo(area.x + 10 + 3 * step, area.y + 10 + 2 * step);
    }
    Client.Release(1);
    // The click line follows the release, so the drag lines are complete once it is there. The
    // longer limit allows for the slow callback.
    ASSERT_TRUE(program->WaitForOutput("click\n", 10000)) << program->Output();
    const std::vector<std::string> drags = LinesStarting(program->Output(), "drag ");
    ASSERT_FALSE(drags.empty());
    // The 60 moves must be merged into fewer than 10 calls; one call for each move would be the
    // backlog.
    EXPECT_LT(drags.size(), 10u) << program->Output();
    EXPECT_EQ(drags.back(),
              "drag " + std::to_string(10 + 3 * steps) + " " + std::to_string(10 + 2 * steps));
    EXPECT_EQ(LinesStarting(program->Output(), "click"), std::vector<std::string>{"click"});
    CloseAll(*program, {"One"});
}

TEST_F(Keys, WithoutWindowManager_without_key_or_drag_callbacks_the_selection_is_as_before) {
    auto program = Start("no-keys");
    const Window one = WaitForListeningWindow(Client, "One", ExposureMask);
    const Window two = WaitForListeningWindow(Client, "Two", ButtonReleaseMask);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    EXPECT_EQ(Client.AllEventMasks(one), ExposureMask | StructureNotifyMask);
    // In X's event mask bits this is the mask of One, 0x28000, plus 0xC for ButtonPressMask |
    // ButtonReleaseMask. A new selection for keys or motion would change the number.
    EXPECT_EQ(Client.AllEventMasks(two), 0x2800C);
    CloseAll(*program, {"One", "Two"});
}

TEST_F(Keys,
       WithoutWindowManager_keys_typed_at_an_alert_before_any_window_had_the_keyboard_arrive) {
    // The window that opened the alert gets them, or, for an alert of its own, the first window.
    for (const auto& [scenario, window] :
         {std::pair{"alert-at-start", "One"}, std::pair{"window-alert-at-start", "Opener"}}) {
        SCOPED_TRACE(scenario);
        // The second round would otherwise start with the pointer where the first one clicked, and
        // its place can decide which window gets the keys.
        Client.MoveTo(Client.ScreenWidth() - 5, Client.ScreenHeight() - 5);
        Client.Sync();
        // The alert is answered before "ready" is printed, as the expected output shows, so the
        // test cannot wait for that line first.
        auto program = Launch(scenario);
        const auto [alert, button] = WaitForKeyedAlert(Client);
        ASSERT_NE(button, 0u);
        ASSERT_TRUE(WaitForAlertKeyboard(Client, alert));
        for (const char* key : {"b", "c"}) {
            ASSERT_TRUE(TypeKeysym(Client, key));
        }
        Client.Sync();
        const Rectangle area = Client.RootGeometry(button);
        Client.Click(area.x + area.width / 2, area.y + area.height / 2);
        const std::string expected = std::string(window) + " b\n" + window + " c\n";
        EXPECT_TRUE(program->WaitForOutput(expected)) << program->Output();
        // A window titled "Alert" is still to be closed once the alert is over, so a title alone
        // does not identify the alert.
        CloseAll(*program, {"One", "Alert"});
        EXPECT_EQ(program->Output(), "alert over\nready\n" + expected);
    }
}

TEST_F(Keys, WithoutWindowManager_keys_typed_while_ApiMain_runs_wait_for_the_main_loop) {
    auto program = Launch("during-ApiMain");
    ASSERT_TRUE(program->WaitForOutput("waiting\n", 10000));
    const Window one = WaitForListeningWindow(Client, "One", KeyPressMask);
    ASSERT_NE(one, 0u);
    ASSERT_TRUE(WaitForKeyboard(Client, one));
    ASSERT_TRUE(TypeKeysym(Client, "Escape"));
    // Time for a key that is not held back to show itself before the output is checked.
    SleepMs(100);
    EXPECT_EQ(program->Output(), "waiting\n");
    // Up to here the output ends at "waiting"; the move is the only thing done before "ApiMain
    // done" is expected, so it is what lets the program go on.
    XMoveWindow(Client.Connection(), one, 200, 200);
    Client.Sync();
    ASSERT_TRUE(program->WaitForOutput("One Escape\n")) << program->Output();
    CloseAll(*program, {"One"});
    EXPECT_EQ(program->Output(), "waiting\nApiMain done\nready\nOne Escape\n");
}

} // namespace
