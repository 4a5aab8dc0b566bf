// The greeting sample from start to exit, and the main loop's repaints, seen from outside.
#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Renders the greeting as it must look: "namaste QT207 students" in 9x15, black on white,
// placed by the text rules in a 350 × 140 window at 35 pixels a centimetre.
Image ExpectedGreeting(const XClient& client) {
    const unsigned long white = client.NamedPixel("white");
    // Centre (5 cm, 2.5 cm) is (175, 87); the text is 198 wide and 12 + 3 high.
    return client.TextPicture(350, 140, white, "9x15", "namaste QT207 students", 175 - 198 / 2,
                              87 + 15 / 2, client.NamedPixel("black"), white);
}

// Waits until the window shows the expected picture; false after the timeout.
bool WaitForPicture(const XClient& client, Window window, const Image& expected,
                    int timeoutMs = 3000) {
    return WaitUntil([&] { return client.Capture(window).pixels == expected.pixels; }, timeoutMs);
}

// Maps a window over the area and takes it away again: what was under it must be repainted.
void CoverAndUncover(const XClient& client, const Rectangle& area) {
    client.DestroyWindow(client.Cover(area));
}

// The sample reads no scenario.
class Greeting : public ApplicationTest {
protected:
    void SetUp() override {
        Sample = Launch("");
        HelloId = Client.WaitForWindow("Hello Quillby");
        ASSERT_NE(HelloId, 0u) << Sample->Output() << Sample->Errors();
    }
    // A clean exit, and the sample writes nothing.
    void ExpectCleanEnd() {
        ExpectCleanExit(*Sample);
        EXPECT_EQ(Sample->Output(), "");
    }
    std::unique_ptr<ChildProcess> Sample;
    Window HelloId = 0;
};

TEST_F(Greeting, the_window_is_titled_and_placed_in_centimetres) {
    EXPECT_EQ(Client.Name(HelloId), "Hello Quillby");
    EXPECT_EQ(Client.IconName(HelloId), "Hello Quillby");
    const Rectangle area = Client.RootGeometry(HelloId);
    EXPECT_EQ(area.x, 525 + 1); // inside the 1-pixel border
    EXPECT_EQ(area.y, 210 + 1);
    EXPECT_EQ(area.width, 350);
    EXPECT_EQ(area.height, 140);
    Client.SendCloseRequest(HelloId);
    ExpectCleanEnd();
}

TEST_F(Greeting, the_greeting_is_exactly_where_the_text_rules_put_it) {
    EXPECT_TRUE(WaitForPicture(Client, HelloId, ExpectedGreeting(Client)));
    Client.SendCloseRequest(HelloId);
    ExpectCleanEnd();
}

TEST_F(Greeting, a_covered_window_shows_the_greeting_again_when_uncovered) {
    const Image greeting = ExpectedGreeting(Client);
    ASSERT_TRUE(WaitForPicture(Client, HelloId, greeting));
    CoverAndUncover(Client, {500, 200, 300, 100});
    EXPECT_TRUE(WaitForPicture(Client, HelloId, greeting));
    Client.SendCloseRequest(HelloId);
    ExpectCleanEnd();
}

TEST_F(Greeting, clicking_in_the_window_changes_nothing_and_prints_nothing) {
    const Image greeting = ExpectedGreeting(Client);
    ASSERT_TRUE(WaitForPicture(Client, HelloId, greeting));
    const Rectangle area = Client.RootGeometry(HelloId);
    for (int button = 1; button <= 3; ++button) {
        Client.Click(area.x + 175, area.y + 90, button);
    }
    // The repaint after the clicks shows that the sample has taken them, and what they left.
    CoverAndUncover(Client, area);
    EXPECT_TRUE(WaitForPicture(Client, HelloId, greeting));
    EXPECT_EQ(Sample->Output(), "");
    Client.SendCloseRequest(HelloId);
    ExpectCleanEnd();
}

// The test client's construction, before the sample starts, has waited for the window manager.
TEST_F(Greeting, WithWindowManager_closing_through_the_window_manager_ends_the_sample) {
    EXPECT_TRUE(WaitForPicture(Client, HelloId, ExpectedGreeting(Client)));
    Client.AskWindowManagerToClose(HelloId);
    ExpectCleanEnd();
}

class GreetingWithoutFont : public ApplicationTest {};

TEST_F(GreetingWithoutFont, the_sample_reports_the_missing_font_and_ends) {
    auto sample = Launch("");
    ASSERT_TRUE(sample->WaitForExit(10000));
    EXPECT_EQ(sample->ExitStatus(), 0);
    EXPECT_EQ(sample->Output(), "Unable to load the desired font: 9x15\n");
    EXPECT_EQ(sample->Errors(), "");
}

// The drawing application: a red square inside its 350 × 140 window and a blue disc beyond
// its right edge, at x 420 to 490.
class Repaint : public testing::Test {
protected:
    XClient Client;
};

TEST_F(Repaint, drawing_beyond_the_edge_appears_when_the_window_is_enlarged) {
    ChildProcess drawing(QUILLBY_DRAWING_APP, {});
    ASSERT_TRUE(drawing.WaitForOutput("ready\n"));
    const Window window = Client.WaitForWindow("Drawing");
    ASSERT_NE(window, 0u);
    const unsigned long red = Client.NamedPixel("red1");
    const unsigned long blue = Client.NamedPixel("blue1");
    EXPECT_GT(Client.Capture(window).Count(red), 0);
    XResizeWindow(Client.Connection(), window, 600, 140);
    Client.Sync();
    WaitUntil([&] { return Client.Capture(window).Count(blue) > 0; }, 3000);
    const Image enlarged = Client.Capture(window);
    EXPECT_EQ(enlarged.width, 600);
    EXPECT_GT(enlarged.Count(blue), 0);
    EXPECT_GE(enlarged.Bounds(blue).x, 420);
    EXPECT_GT(enlarged.Count(red), 0);
    Client.SendCloseRequest(window);
    ASSERT_TRUE(drawing.WaitForExit(5000));
    EXPECT_EQ(drawing.ExitStatus(), 0);
}

} // namespace
