// The alert's push button on its own, inside a parent window: where it goes, which face it
// shows, and what closing it does. Runs at 35 pixels a centimetre.
#include "InProcess.h"
#include "Toolkit.h"

namespace {

// A plain top-level window of the given inner size to hold the button.
class ButtonInParent : public testing::Test {
protected:
    void SetUp() override {
        DiscardToolkitEvents();
        // The inner size, 300 × 127, is what the tests pass to Open, which works out the button's
        // place from it.
        ASSERT_EQ(CreateWindow(Parent, "Parent", 100, 100, 300, 127, 0), 1);
    }
    void TearDown() override {
        XDestroyWindow(display, Parent);
        DiscardToolkitEvents();
    }
    // Flushes first, so that the capture sees what the toolkit has drawn and not the face before
    // it.
    Image Face(const ButtonWindow& button) {
        FlushToolkit();
        return Client.Capture(button.GetWindow());
    }
    XClient Client;
    unsigned long Parent = 0;
};

TEST_F(ButtonInParent, the_button_sits_across_the_middle_at_three_quarters_of_the_height) {
    ButtonWindow button;
    EXPECT_EQ(button.GetWindow(), 0u);
    ASSERT_EQ(button.Open(Parent, 300, 127), WindowOpen);
    FlushToolkit();
    EXPECT_EQ(Client.Parent(button.GetWindow()), Parent);
    const Rectangle area = Client.Geometry(button.GetWindow());
    EXPECT_EQ(area.x, 113); // 300 / 2 - 37
    EXPECT_EQ(area.y, 78);  // 3 × 127 / 4 - 17
    EXPECT_EQ(area.width, 75);
    EXPECT_EQ(area.height, 35);
    EXPECT_EQ(Client.BorderWidth(button.GetWindow()), 1);
    EXPECT_TRUE(Client.Viewable(button.GetWindow()));
    XWindowAttributes attributes;
    XGetWindowAttributes(display, button.GetWindow(), &attributes);
    EXPECT_EQ(attributes.your_event_mask, 0x100800C);
}

TEST_F(ButtonInParent, the_pressed_face_stays_until_the_button_is_released) {
    ButtonWindow button;
    ASSERT_EQ(button.Open(Parent, 300, 127), WindowOpen);
    const Image released = Face(button);
    // Entry 1 colours the top and left bevels, entry 2 the right and bottom ones, entry 0 the
    // face. (74, 10) is on the right bevel, and (37, 5) lies below the four-pixel top bevel.
    EXPECT_EQ(released.At(0, 0), ButtonColorTable[1]);
    EXPECT_EQ(released.At(74, 10), ButtonColorTable[2]);
    EXPECT_EQ(released.At(37, 5), ButtonColorTable[0]);
    EXPECT_GT(released.Count(BlackPixel(display, ScreenNbr)), 0);

    button.MouseClickEvent(ButtonDown);
    const Image pressed = Face(button);
    // Pressing swaps the two bevel colours, which makes the face look sunken.
    EXPECT_EQ(pressed.At(0, 0), ButtonColorTable[2]);
    EXPECT_EQ(pressed.At(74, 10), ButtonColorTable[1]);
    // A refresh repaints the face the button is in, so two in a row leave it pressed.
    button.RefreshEvent();
    button.RefreshEvent();
    EXPECT_EQ(Face(button).pixels, pressed.pixels);

    button.MouseClickEvent(ButtonUp);
    EXPECT_EQ(Face(button).pixels, released.pixels);
    button.RefreshEvent();
    EXPECT_EQ(Face(button).pixels, released.pixels);
}

TEST_F(ButtonInParent, closing_twice_destroys_the_window_once) {
    ButtonWindow button;
    ASSERT_EQ(button.Open(Parent, 300, 127), WindowOpen);
    // Read before Close, so that the server can still be asked about this window afterwards.
    const unsigned long window = button.GetWindow();
    button.Close();
    FlushToolkit();
    EXPECT_FALSE(Client.Exists(window));
    // The serial moves on with each request made, so an unchanged one shows that the second Close
    // sent nothing.
    const unsigned long serial = NextRequestSerial();
    button.Close();
    EXPECT_EQ(NextRequestSerial(), serial);
}

TEST_F(ButtonInParent, a_button_never_opened_makes_no_request) {
    // Taken before the inner scope, so that the constructor, Close and the destructor are all
    // covered.
    const unsigned long serial = NextRequestSerial();
    {
        ButtonWindow button;
        button.Close();
    }
    EXPECT_EQ(NextRequestSerial(), serial);
}

TEST_F(ButtonInParent, destroying_an_open_button_destroys_its_window) {
    unsigned long window = 0;
    {
        ButtonWindow button;
        ASSERT_EQ(button.Open(Parent, 300, 127), WindowOpen);
        window = button.GetWindow();
    }
    // The destructor's request must reach the server before the client looks for the window.
    FlushToolkit();
    EXPECT_FALSE(Client.Exists(window));
}

} // namespace
