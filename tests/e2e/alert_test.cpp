// The modal alert box seen from outside: its geometry, its pixels, and how it answers a
// user's mouse and a window manager. Runs on a 1024 × 768 screen (35 pixels a centimetre);
// the NoWindowFont and NoButtonFont cases on servers that lack "9x15" or "9x15bold".
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Shown on the screen: the alert's top-level window and its push button.
struct Alert {
    Window window = 0;
    Window button = 0;
};

class AlertBox : public ApplicationTest {
protected:
    // Waits for a viewable window of this title that holds a 75 × 35 child: an alert.
    Alert WaitForAlert(const std::string& title, int timeoutMs = 5000) {
        Alert alert;
        WaitUntil([&] { return (alert = ReadyAlert(title)).window != 0; }, timeoutMs);
        return alert;
    }
    // Such an alert if one is on the screen and Ready; none otherwise.
    Alert ReadyAlert(const std::string& title) {
        for (Window candidate : Client.FindWindows(title)) {
            if (!Client.Viewable(candidate)) {
                continue;
            }
            Alert alert;
            for (Window child : Client.Children(candidate)) {
                const Rectangle area = Client.Geometry(child);
                if (area.width == 75 && area.height == 35 && Client.Viewable(child)) {
                    alert = {candidate, child};
                }
            }
            if (alert.window != 0 && Ready(alert)) {
                return alert;
            }
        }
        return {};
    }
    // The alert listens to the mouse and has drawn its button and then its icon and message.
    // The button is drawn first, so only the message, drawn last, shows the picture is whole.
    bool Ready(const Alert& alert) {
        const long buttons = ButtonPressMask | ButtonReleaseMask;
        if (!Client.Listens(alert.button, buttons) || !Client.Listens(alert.window, buttons)) {
            return false;
        }
        const unsigned long yellow = Client.NamedPixel("yellow1");
        const unsigned long grey = Client.NamedPixel("gray85");
        const Rectangle area = Client.Geometry(alert.window);
        return Client.Capture(alert.window, 0, 0, 50, 50).Count(yellow) > 0 &&
               Client.Capture(alert.window, 50, 0, area.width - 50, 70)
                       .Count(Client.BlackPixelValue()) > 0 &&
               Client.Capture(alert.button).Count(grey) > 0;
    }
    // Root coordinates of a point inside a window.
    void PointAt(Window window, int x, int y) {
        const Rectangle area = Client.RootGeometry(window);
        Client.MoveTo(area.x + x, area.y + y);
    }
    void ClickOk(const Alert& alert) {
        PointAt(alert.button, 37, 17);
        Client.Press(1);
        Client.Release(1);
    }
    // Presses the button over "O K" and waits until the pressed face has settled.
    Image PressOk(const Alert& alert) {
        const Image released = Client.Capture(alert.button);
        PointAt(alert.button, 37, 17);
        Client.Press(1);
        // The pressed face takes several requests: wait until it differs and stays.
        Image pressed = released;
        WaitUntil(
            [&] {
                Image now = Client.Capture(alert.button);
                const bool settled = now.pixels != released.pixels && now.pixels == pressed.pixels;
                pressed = std::move(now);
                return settled;
            },
            3000);
        return pressed;
    }
    // Waits until the button shows this face again; false after the timeout.
    bool WaitForFace(const Alert& alert, const Image& face) {
        return WaitUntil([&] { return Client.Capture(alert.button).pixels == face.pixels; }, 3000);
    }
    // Lets go of button 1 away from "O K". Once the released face is back, the alert has taken
    // that release and everything before it; it must still be up, with nothing written.
    void ReleaseElsewhere(ChildProcess& program, const Alert& alert, const Image& released) {
        PointAt(alert.window, 20, 100);
        Client.Release(1);
        EXPECT_TRUE(WaitForFace(alert, released));
        EXPECT_TRUE(Client.Viewable(alert.window));
        EXPECT_EQ(program.Output(), "ready\n");
    }
    // Once the alert has ended: its "alert done" follows exactly this output, its windows are
    // gone, and the program ends cleanly when its window is closed.
    void FinishAfterAlert(ChildProcess& program, const Alert& alert, const std::string& output) {
        ASSERT_TRUE(program.WaitForOutput("alert done\n")) << program.Output();
        EXPECT_EQ(program.Output(), output);
        EXPECT_TRUE(Client.WaitForWindowGone(alert.window));
        EXPECT_FALSE(Client.Exists(alert.button));
        CloseWindowTitled("Hello Quillby");
        ExpectCleanExit(program);
    }
    // Ends the alert with "O K", then the program.
    void FinishWithOk(ChildProcess& program, const Alert& alert, const std::string& output) {
        ClickOk(alert);
        FinishAfterAlert(program, alert, output);
    }
    // Waits for the alert of this title and ends it with "O K".
    void EndWithOk(const std::string& title) {
        const Alert alert = WaitForAlert(title);
        ASSERT_NE(alert.window, 0u) << title;
        ClickOk(alert);
    }
    // Waits for the alert of this title, checks its width and its left edge, and ends it with
    // "O K".
    void ExpectWidthAndEnd(const std::string& title, int width, int x) {
        const Alert alert = WaitForAlert(title);
        ASSERT_NE(alert.window, 0u) << title;
        const Rectangle area = Client.RootGeometry(alert.window);
        EXPECT_EQ(area.width, width);
        EXPECT_EQ(area.x, x + 1); // inside the 1-pixel border
        ClickOk(alert);
    }
    void CloseWindowTitled(const std::string& title) {
        const Window window = Client.WaitForWindow(title);
        if (window != 0) {
            Client.SendCloseRequest(window);
        }
    }
};

const char* const WithCallbackDone = "ready\ncallback\nalert done\n";

// Started with the "callback" scenario: an alert with a completion callback is up.
class CallbackAlert : public AlertBox {
protected:
    void SetUp() override {
        Program = Start("callback");
        Shown = WaitForAlert("With callback");
        ASSERT_NE(Shown.window, 0u);
        Released = Client.Capture(Shown.button);
    }
    std::unique_ptr<ChildProcess> Program;
    Alert Shown;
    Image Released; // the button's face before anything was pressed
};

TEST_F(AlertBox, a_message_alert_is_centred_and_sized_from_its_title_and_text) {
    auto program = Start("message");
    const Alert alert = WaitForAlert("Hello Quillby");
    ASSERT_NE(alert.window, 0u);
    const Rectangle area = Client.RootGeometry(alert.window);
    EXPECT_EQ(area.x, 374 + 1); // inside the 1-pixel border
    EXPECT_EQ(area.y, 321 + 1);
    EXPECT_EQ(area.width, 277);
    EXPECT_EQ(area.height, 126);
    EXPECT_EQ(Client.IconName(alert.window), "Hello Quillby");
    EXPECT_EQ(Client.Protocols(alert.window), std::vector<Atom>{Client.Intern("WM_DELETE_WINDOW")});
    const Rectangle button = Client.Geometry(alert.button);
    EXPECT_EQ(button.x, 101);
    EXPECT_EQ(button.y, 77);
    EXPECT_EQ(button.width, 75);
    EXPECT_EQ(button.height, 35);
    EXPECT_EQ(Client.BorderWidth(alert.button), 1);
    FinishWithOk(*program, alert, "ready\nalert done\n");
}

struct WidthCase {
    const char* scenario;
    const char* title;
    int width;
    int x;
    const char* output;
};

void PrintTo(const WidthCase& c, std::ostream* out) {
    *out << c.scenario;
}

class AlertWidth : public AlertBox, public testing::WithParamInterface<WidthCase> {};

TEST_P(AlertWidth, the_width_follows_the_wider_of_title_and_message) {
    auto program = Start(GetParam().scenario);
    const Alert alert = WaitForAlert(GetParam().title);
    ASSERT_NE(alert.window, 0u);
    const Rectangle area = Client.RootGeometry(alert.window);
    EXPECT_EQ(area.width, GetParam().width);
    EXPECT_EQ(area.x, GetParam().x + 1);
    EXPECT_EQ(area.y, 321 + 1);
    const Rectangle button = Client.Geometry(alert.button);
    EXPECT_EQ(button.x, GetParam().width / 2 - 37);
    FinishWithOk(*program, alert, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertWidth,
    testing::Values(
        WidthCase{"long-title", "Twenty-two characters!", 208, 512 - 104, "ready\nalert done\n"},
        WidthCase{"long-message", "Long", 1004, 10, "ready\nalert done\n"},
        // 30 characters of Cyrillic, 54 bytes, measure as 30 of ASCII: 270 pixels
        // from 61, and 15 more.
        WidthCase{"cyrillic-message", "Cyrillic", 346, 512 - 173, "ready\nalert done\n"},
        WidthCase{"ascii-message", "Ascii", 346, 512 - 173, "ready\nalert done\n"},
        // 22 characters in 26 bytes: 198 pixels, and the title's 10. The window
        // manager's name is Latin-1.
        WidthCase{"latin-title",
                  "\xC4rger \xFC"
                  "ber \xD6l, s\xFC\xDF!!!!",
                  208, 512 - 104, "ready\nalert done\n"},
        WidthCase{"callback", "With callback", 277, 374, WithCallbackDone}));

TEST_F(AlertBox, the_alert_shows_a_yellow_disc_an_exclamation_mark_and_the_message) {
    auto program = Start("message");
    const Alert alert = WaitForAlert("Hello Quillby");
    ASSERT_NE(alert.window, 0u);
    const Image image = Client.Capture(alert.window);
    const unsigned long yellow = Client.NamedPixel("yellow1");
    const unsigned long black = Client.BlackPixelValue();
    const unsigned long white = Client.NamedPixel("white");

    // The disc's box runs from (17, 17) to (45, 45); the outline is black.
    EXPECT_EQ(image.At(17, 31), black);
    EXPECT_EQ(image.At(45, 31), black);
    EXPECT_EQ(image.At(31, 17), black);
    EXPECT_EQ(image.At(20, 31), yellow);
    EXPECT_EQ(image.At(18, 18), white);

    // The mark: 10 × 30 at (27, 18), set bits black, clear bits yellow.
    const char* rows[30] = {"..........", "..........", ".########.", ".########.", ".########.",
                            ".########.", ".########.", ".########.", ".########.", ".########.",
                            ".########.", ".########.", ".########.", ".########.", ".########.",
                            ".########.", ".########.", ".########.", ".########.", ".########.",
                            "..........", "....##....", "..######..", "..######..", ".########.",
                            ".########.", "..######..", "..######..", "....##....", ".........."};
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(image.At(27 + x, 18 + y), rows[y][x] == '#' ? black : yellow)
                << "mark pixel " << x << ", " << y;
        }
    }

    // "ab" in 9x15 from (61, 24): black glyphs on white, nothing else right of the icon.
    const Image text = Client.Capture(alert.window, 50, 0, 227, 70);
    const Rectangle glyphs = text.Bounds(black);
    EXPECT_GE(glyphs.x + 50, 61);
    EXPECT_LE(glyphs.x + 50 + glyphs.width, 61 + 18);
    EXPECT_GE(glyphs.y, 38 - 12);
    EXPECT_LE(glyphs.y + glyphs.height, 38 + 3);
    EXPECT_EQ(text.Count(black) + text.Count(white), 227 * 70);
    FinishWithOk(*program, alert, "ready\nalert done\n");
}

// Pixels of a face: (0, 0) and the left column are the top-left bevel, the visible right
// and bottom lines the bottom-right bevel, the middle the face grey.
void ExpectFace(const Image& face, unsigned long topLeft, unsigned long bottomRight,
                unsigned long grey) {
    EXPECT_EQ(face.At(0, 0), topLeft);
    EXPECT_EQ(face.At(3, 10), topLeft);
    EXPECT_EQ(face.At(10, 3), topLeft);
    EXPECT_EQ(face.At(4, 10), grey);
    EXPECT_EQ(face.At(10, 4), grey);
    EXPECT_EQ(face.At(74, 10), bottomRight);
    EXPECT_EQ(face.At(72, 10), bottomRight);
    EXPECT_EQ(face.At(71, 10), grey);
    EXPECT_EQ(face.At(10, 34), bottomRight);
    EXPECT_EQ(face.At(10, 32), bottomRight);
    EXPECT_EQ(face.At(10, 31), grey);
}

TEST_F(CallbackAlert, pressing_shows_the_pressed_face_and_letting_go_elsewhere_keeps_the_alert) {
    const unsigned long grey = Client.NamedPixel("gray85");
    const unsigned long light = Client.NamedPixel("gray92");
    const unsigned long dark = Client.NamedPixel("gray41");
    const unsigned long black = Client.BlackPixelValue();

    ExpectFace(Released, light, dark, grey);
    const Image pressed = PressOk(Shown);
    ExpectFace(pressed, dark, light, grey);
    // The label moves with its frame: one pixel down and two to the right.
    const Rectangle up = Released.Bounds(black);
    const Rectangle down = pressed.Bounds(black);
    EXPECT_GT(up.width, 0);
    EXPECT_EQ(down.x, up.x + 2);
    EXPECT_EQ(down.y, up.y + 1);
    EXPECT_EQ(down.width, up.width);

    ReleaseElsewhere(*Program, Shown, Released);
    FinishWithOk(*Program, Shown, WithCallbackDone);
}

TEST_F(CallbackAlert, only_the_release_of_the_button_that_pressed_ends_the_alert) {
    PressOk(Shown);
    Client.Press(3);
    Client.Release(3);
    ReleaseElsewhere(*Program, Shown, Released);
    // Pressed and released over "O K", button 1 ends it even with button 3 clicked between.
    PressOk(Shown);
    Client.Press(3);
    Client.Release(3);
    Client.Release(1);
    FinishAfterAlert(*Program, Shown, WithCallbackDone);
}

TEST_F(CallbackAlert, a_click_elsewhere_in_the_alert_does_nothing) {
    const Image before = Client.Capture(Shown.window);
    PointAt(Shown.window, 200, 30);
    Client.Press(1);
    Client.Release(1);
    // A press on "O K" after that click, and its release elsewhere, show what the alert took.
    PressOk(Shown);
    ReleaseElsewhere(*Program, Shown, Released);
    EXPECT_EQ(Client.Capture(Shown.window).pixels, before.pixels);
    FinishWithOk(*Program, Shown, WithCallbackDone);
}

TEST_F(CallbackAlert, closing_the_alert_through_the_window_manager_runs_the_callback) {
    Client.SendCloseRequest(Shown.window);
    FinishAfterAlert(*Program, Shown, WithCallbackDone);
}

TEST_F(CallbackAlert, the_pointer_is_grabbed_and_confined_while_the_alert_is_up) {
    // Confined to the window with its border.
    const Rectangle area = Client.RootGeometry(Shown.window);
    int x = -1, y = -1;
    // The grab comes right after the alert's first picture.
    WaitUntil(
        [&] {
            Client.MoveTo(0, 0);
            Client.PointerAt(x, y);
            return x == area.x - 1;
        },
        3000);
    EXPECT_EQ(x, area.x - 1);
    EXPECT_EQ(y, area.y - 1);
    Client.MoveTo(1023, 767);
    Client.PointerAt(x, y);
    EXPECT_EQ(x, area.x + area.width);
    EXPECT_EQ(y, area.y + area.height);
    EXPECT_EQ(XGrabPointer(Client.Connection(), Client.Root(), 0, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, XNone, XNone, CurrentTime),
              AlreadyGrabbed);

    ClickOk(Shown);
    ASSERT_TRUE(Program->WaitForOutput("alert done\n"));
    Client.MoveTo(0, 0);
    Client.PointerAt(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    CloseWindowTitled("Hello Quillby");
    ExpectCleanExit(*Program);
}

TEST_F(AlertBox, other_windows_wait_while_the_alert_is_up_and_catch_up_after) {
    auto program = Start("modal");
    const Window hello = Client.WaitForWindow("Hello Quillby");
    const Window other = Client.WaitForWindow("Other");
    ASSERT_TRUE(program->WaitForOutput("tick\n"));
    const Rectangle helloArea = Client.RootGeometry(hello);
    Client.Click(helloArea.x + 20, helloArea.y + 20);
    const Alert alert = WaitForAlert("Clicked");
    ASSERT_NE(alert.window, 0u);
    ASSERT_TRUE(program->WaitForOutput("alert up\n"));
    const int64_t upAt = NowMs();
    const size_t upTo = program->Output().size();

    // Covered and uncovered while the alert is up; then "O K" pressed, whose face shows that
    // the alert has gone on past the exposure; and three timer periods passed.
    const Rectangle otherArea = Client.RootGeometry(other);
    Client.DestroyWindow(Client.Cover(otherArea));
    PressOk(alert);
    WaitUntil([&] { return NowMs() - upAt >= 300; }, 1000);
    EXPECT_EQ(program->Output().substr(upTo), "");

    Client.Release(1);
    ASSERT_TRUE(program->WaitForOutput("alert done\n"));
    EXPECT_EQ(program->Output().substr(upTo, std::string("callback\nalert done\n").size()),
              "callback\nalert done\n");
    // The exposure that came during the alert is handled after it, and the timer goes on.
    const size_t doneAt = program->Output().find("alert done\n");
    auto after = [&](const char* line) {
        return program->Output().find(line, doneAt) != std::string::npos;
    };
    WaitUntil([&] { return after("refresh\n") && after("tick\n"); }, 3000);
    EXPECT_TRUE(after("refresh\n")) << program->Output();
    EXPECT_TRUE(after("tick\n")) << program->Output();
    Client.SendCloseRequest(hello);
    Client.SendCloseRequest(other);
    ExpectCleanExit(*program);
}

TEST_F(AlertBox, windows_asked_to_close_before_an_alert_close_after_it) {
    auto program = Start("terminate-first");
    EndWithOk("After Terminate");
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "ready\nalert done\nApiEnd\n");
}

TEST_F(AlertBox, copying_a_window_refuses_with_an_alert_and_closes_the_windows) {
    auto program = Start("copy");
    ExpectWidthAndEnd("SimpleWindow Copy Constructor", 427, 299);
    ASSERT_TRUE(program->WaitForOutput("copy status 0 id 0\n")) << program->Output();
    // The copy's own alert carries the copy's empty title; by then the pump has closed the
    // application's window.
    const Alert untitled = WaitForAlert("");
    ASSERT_NE(untitled.window, 0u);
    EXPECT_EQ(Client.Name(untitled.window), "");
    ClickOk(untitled);
    ExpectGaveUp(*program);
    // The close requests come back through the queue: by the pump before the second alert,
    // or after it, whichever comes first.
    const std::string& output = program->Output();
    EXPECT_EQ(output.find("ready\n"), 0u) << output;
    EXPECT_NE(output.find("copy status 0 id 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("destroying the copy made no request\n"), std::string::npos);
    EXPECT_NE(output.find("ApiEnd\n"), std::string::npos);
}

TEST_F(AlertBox, assigning_a_window_shows_two_alerts_and_closes_the_windows) {
    auto program = Start("assign");
    ExpectWidthAndEnd("Assignment of SimpleWindow objects not allowed!", 433, 296);
    EndWithOk("SimpleWindow Copy Constructor");
    ExpectGaveUp(*program);
    EXPECT_EQ(program->Output(), "ready\nassigned\nApiEnd\n");
}

TEST_F(AlertBox, NoWindowFont_an_alert_without_its_font_reports_and_shows_nothing) {
    auto program = Start("callback");
    ExpectGaveUp(*program);
    EXPECT_EQ(program->Output(), "ready\n"
                                 "Unable to load the desired font: 9x15\n"
                                 "\n\nAlertWindow::AddMessageToList\n"
                                 "Unable to obtain to allocate memory to a font structure\n"
                                 "Unable to load the desired font: 9x15\n"
                                 "\n\nAlertWindow::SetLocationAndSize\n"
                                 "Unable to allocate memory to a font structure\n"
                                 "alert done\nApiEnd\n");
    EXPECT_TRUE(Client.FindWindows("With callback").empty());
}

TEST_F(CallbackAlert, NoButtonFont_the_button_shows_its_face_without_a_label) {
    const Image face = Client.Capture(Shown.button);
    ExpectFace(face, Client.NamedPixel("gray92"), Client.NamedPixel("gray41"),
               Client.NamedPixel("gray85"));
    EXPECT_EQ(face.Count(Client.BlackPixelValue()), 0);
    ClickOk(Shown);
    ExpectGaveUp(*Program);
    const std::string failure = "Unable to load the desired font: 9x15bold\n"
                                "In function: LoadFont\n"
                                "Unable to allocate memory to a font structure.\n";
    EXPECT_EQ(Program->Output().substr(0, 6 + failure.size()), "ready\n" + failure);
    // The button asked the windows to close; they do once the alert has ended.
    const std::string& output = Program->Output();
    EXPECT_EQ(output.substr(output.size() - std::string("callback\nalert done\nApiEnd\n").size()),
              "callback\nalert done\nApiEnd\n");
}

// Other clients: the alert destroyed under it, forged presses, close requests mid-click.
class AlertDestroyed : public AlertBox, public testing::WithParamInterface<int> {};

TEST_P(AlertDestroyed, an_alert_destroyed_by_another_client_ends_as_if_closed) {
    auto program = Start("callback");
    const Window box = Client.WaitForWindow("With callback");
    ASSERT_NE(box, 0u);
    SleepMs(GetParam());
    Client.DestroyWindow(box);
    ASSERT_TRUE(program->WaitForOutput("alert done\n")) << program->Errors();
    EXPECT_EQ(program->Output(), "ready\ncallback\nalert done\n");
    CloseWindowTitled("Hello Quillby");
    ExpectCleanExit(*program);
}

INSTANTIATE_TEST_SUITE_P(Delays, AlertDestroyed, testing::Values(0, 5, 50));

TEST_F(AlertBox, a_forged_press_of_button_nine_leaves_o_k_working) {
    auto program = Start("callback");
    const Alert alert = WaitForAlert("With callback");
    ASSERT_NE(alert.window, 0u);
    Client.SendButton(alert.button, ButtonPress, 9, 37, 17);
    Client.Sync();
    ClickOk(alert);
    ASSERT_TRUE(program->WaitForOutput("alert done\n")) << program->Output();
    CloseWindowTitled("Hello Quillby");
    ExpectCleanExit(*program);
}

TEST_F(AlertBox, a_close_request_ends_the_alert_while_o_k_is_held_down) {
    auto program = Start("callback");
    const Alert alert = WaitForAlert("With callback");
    ASSERT_NE(alert.window, 0u);
    PointAt(alert.button, 37, 17);
    Client.Press(1);
    Client.SendCloseRequest(alert.window);
    ASSERT_TRUE(program->WaitForOutput("alert done\n")) << program->Output();
    Client.Release(1);
    CloseWindowTitled("Hello Quillby");
    ExpectCleanExit(*program);
}

} // namespace
