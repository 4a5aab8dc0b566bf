// The greeting, an alert program and a program drawing pictures under valgrind's memcheck: no
// error, no definite leak.
#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Programs start and draw slowly under valgrind.
constexpr int Patience = 30000;

class Memcheck : public ApplicationTest {
protected:
    std::unique_ptr<ChildProcess> Run(const std::string& program, const std::string& scenario) {
        return Launch(scenario, {{"QUILLBY_MEMCHECK_PROGRAM", program}});
    }
    void ExpectNoErrors(ChildProcess& program) { ExpectExit(program, 0, Patience); }
};

TEST_F(Memcheck, the_greeting_from_start_to_close) {
    auto program = Run(QUILLBY_GREETING, "");
    const Window window = Client.WaitForWindow("Hello Quillby", Patience);
    ASSERT_NE(window, 0u) << program->Errors();
    Client.SendCloseRequest(window);
    ExpectNoErrors(*program);
}

TEST_F(Memcheck, an_alert_ended_with_o_k) {
    auto program = Run(QUILLBY_ALERT_APP, "callback");
    const Window alert = Client.WaitForWindow("With callback", Patience);
    ASSERT_NE(alert, 0u) << program->Errors();
    Window button = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (Window child : Client.Children(alert)) {
                button = child;
            }
            return button != 0 && Client.Listens(button, ButtonReleaseMask) &&
                   Client.Listens(alert, ButtonReleaseMask);
        },
        Patience));
    // Valgrind is slow to draw: the button's face is up once it is grey.
    WaitUntil([&] { return Client.Capture(button).Count(Client.NamedPixel("gray85")) > 0; },
              Patience);
    const Rectangle area = Client.RootGeometry(button);
    Client.Click(area.x + 37, area.y + 17);
    ASSERT_TRUE(program->WaitForOutput("alert done\n", Patience)) << program->Errors();
    Client.SendCloseRequest(Client.WaitForWindow("Hello Quillby", Patience));
    ExpectNoErrors(*program);
}

TEST_F(Memcheck, pictures_loaded_and_drawn_from_a_timer) {
    // The robustness program draws shapes and a PNG picture, natural and scaled, every tick.
    auto program = Run(QUILLBY_ROBUST_APP, "draw-timer");
    const Window window = Client.WaitForWindow("One", Patience);
    ASSERT_NE(window, 0u) << program->Errors();
    ASSERT_TRUE(program->WaitForOutput("ready\n", Patience)) << program->Errors();
    SleepMs(500);
    Client.SendCloseRequest(window);
    ExpectNoErrors(*program);
}

} // namespace
