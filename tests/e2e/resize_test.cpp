// Resizing a window from outside: without a window manager another client resizes it, with
// one (openbox, metacity) the window manager does it as a pager asks. The program hears of
// each new size after its repaint, in centimetres, and may keep a fixed or least size. On a
// 1024-pixel screen, 35 pixels a centimetre.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

constexpr int PixelsPerCm = 35;

class Resize : public ApplicationTest {
protected:
    static bool WithWindowManager() { return std::getenv("QUILLBY_TEST_WM") != nullptr; }
    // Resizes the window to width × height pixels, as the user would.
    void ResizeTo(Window window, int width, int height) {
        if (WithWindowManager()) {
            const Rectangle place = Client.RootGeometry(window);
            Client.AskWindowManagerToMoveResize(window, place.x, place.y, width, height);
        } else {
            XResizeWindow(Client.Connection(), window, static_cast<unsigned int>(width),
                          static_cast<unsigned int>(height));
        }
        Client.Sync();
    }
};

TEST_F(Resize, a_resize_is_told_in_centimetres_after_its_repaint_and_the_size_follows) {
    auto program = Start("plain");
    const Window one = Client.WaitForWindow("One");
    ResizeTo(one, 8 * PixelsPerCm, 5 * PixelsPerCm);
    ASSERT_TRUE(program->WaitForOutput("resize 8 5\nsize 8 5\n")) << program->Output();
    // The window grew, so it was repainted first.
    const std::string output = program->Output();
    const size_t resize = output.find("resize 8 5");
    EXPECT_EQ(output.rfind("refresh\n", resize), resize - 8) << output;
    ResizeTo(one, 4 * PixelsPerCm, 2 * PixelsPerCm);
    EXPECT_TRUE(program->WaitForOutput("resize 4 2\nsize 4 2\n")) << program->Output();
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

TEST_F(Resize, a_fixed_size_and_a_least_size_are_in_the_window_managers_hints) {
    struct Case {
        const char* Scenario;
        long Flags;
        int MinWidth;
        int MinHeight;
    };
    for (const Case& c : {Case{"fixed", PMinSize | PMaxSize, 6 * PixelsPerCm, 4 * PixelsPerCm},
                          Case{"least", PMinSize, 5 * PixelsPerCm, 3 * PixelsPerCm}}) {
        SCOPED_TRACE(c.Scenario);
        auto program = Start(c.Scenario);
        const Window one = Client.WaitForWindow("One");
        XSizeHints hints = {};
        ASSERT_TRUE(WaitUntil(
            [&] { return Client.NormalHints(one, hints) && hints.min_width == c.MinWidth; }, 3000));
        EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), c.Flags);
        EXPECT_EQ(hints.min_height, c.MinHeight);
        if ((c.Flags & PMaxSize) != 0) {
            EXPECT_EQ(hints.max_width, 6 * PixelsPerCm);
            EXPECT_EQ(hints.max_height, 4 * PixelsPerCm);
        }
        Client.SendCloseRequest(one);
        ExpectCleanExit(*program);
    }
}

TEST_F(Resize, the_window_manager_keeps_a_fixed_size_and_a_least_size) {
    if (!WithWindowManager()) {
        GTEST_SKIP() << "only a window manager keeps to the hints";
    }
    {
        auto program = Start("least");
        const Window one = Client.WaitForWindow("One");
        ResizeTo(one, 2 * PixelsPerCm, 1 * PixelsPerCm);
        EXPECT_TRUE(program->WaitForOutput("resize 5 3\n")) << program->Output();
        Client.SendCloseRequest(one);
        ExpectCleanExit(*program);
    }
    auto program = Start("fixed");
    const Window one = Client.WaitForWindow("One");
    ResizeTo(one, 9 * PixelsPerCm, 7 * PixelsPerCm);
    // The window manager has answered once it has answered a later request.
    SleepMs(500);
    Client.Sync();
    EXPECT_EQ(Client.RootGeometry(one).width, 6 * PixelsPerCm);
    EXPECT_EQ(program->Output().find("resize"), std::string::npos) << program->Output();
    Client.SendCloseRequest(one);
    ExpectCleanExit(*program);
}

} // namespace
