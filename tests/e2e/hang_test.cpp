// A callback that does not return: the hint at 3 s, the line Ctrl-C gives, both absent with
// QUILLBY_HINTS=0; and a callback waiting at an alert, which is no hang.
#include <csignal>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Driver.h"
#include "Input.h"

namespace {

// Each test launches a scenario whose callback does not return, waits for the line it prints on
// the way in, and then watches the error stream. The first checks the hint after 3 s and the
// second line Ctrl-C adds to it; the other two check that nothing about Quillby appears in 4 s.
// The launch comes before any trigger, and the printed line before any timing, so a slow start
// does not count as part of the hang.
class Hang : public ApplicationTest {};

struct HangCase {
    const char* Scenario;
    const char* What;
    // What makes the endless callback run.
    std::function<void(XClient&)> Trigger;
};

std::string HangHint(const std::string& what) {
    return "Quillby hint: " + what +
           " of window \"Clock\" has not returned for 3 s: an endless loop? The window cannot "
           "redraw or answer the user until it returns: do a little at each call, and return.\n";
}

TEST_F(Hang, a_callback_that_does_not_return_is_named_after_3_s_and_again_at_ctrl_c) {
    const HangCase cases[] = {
        {"endless-timer", "the timer callback", [](XClient&) {}},
        {"endless-key", "the key callback",
         [](XClient& client) {
             const Window clock = WaitForListeningWindow(client, "Clock", KeyPressMask);
             ASSERT_TRUE(WaitForKeyboard(client, clock));
             ASSERT_TRUE(TypeKeysym(client, "a"));
         }},
    };
    for (const HangCase& c : cases) {
        SCOPED_TRACE(c.Scenario);
        auto program = Launch(c.Scenario);
        c.Trigger(Client);
        ASSERT_TRUE(program->WaitForOutput("looping\n", 5000)) << program->Output();
        const std::string hint = HangHint(c.What);
        // The hint is due after 3 s; waiting up to 8 s leaves room for a loaded machine.
        ASSERT_TRUE(program->WaitForErrors(hint, 8000)) << program->Errors();
        program->Interrupt();
        ASSERT_TRUE(program->WaitForExit(5000));
        EXPECT_EQ(program->Signal(), SIGINT);
        const std::string errors = program->Errors();
        const std::string interrupted = "Quillby hint: Ctrl-C stopped the program in " +
                                        std::string(c.What) +
                                        " of window \"Clock\", which had been running for ";
        // The errors must begin with the hint, so that whatever follows it can be taken as the
        // Ctrl-C line alone.
        ASSERT_EQ(errors.substr(0, hint.size()), hint);
        const std::string last = errors.substr(hint.size());
        EXPECT_EQ(last.substr(0, interrupted.size()), interrupted) << errors;
        // The ending " s.\n" is four characters long, hence the 4.
        EXPECT_EQ(last.substr(last.size() - 4), " s.\n") << errors;
        // stoi stops at the first character that is no digit, so "5 s.\n" gives 5. Ctrl-C came
        // after the 3 s hint, so less than 3 would be a wrong time.
        EXPECT_GE(std::stoi(last.substr(interrupted.size())), 3) << errors;
    }
}

TEST_F(Hang, with_the_hints_off_a_callback_that_does_not_return_ends_at_ctrl_c_without_a_word) {
    auto program = Launch("endless-timer", {{"QUILLBY_HINTS", "0"}});
    ASSERT_TRUE(program->WaitForOutput("looping\n", 5000)) << program->Output();
    // No match is expected, so this takes the full 4 s, one more than the hint needs to appear.
    EXPECT_FALSE(program->WaitForErrors("Quillby", 4000)) << program->Errors();
    program->Interrupt();
    ASSERT_TRUE(program->WaitForExit(5000));
    EXPECT_EQ(program->Signal(), SIGINT);
    EXPECT_EQ(program->Errors(), "");
}

TEST_F(Hang, a_callback_waiting_for_the_user_at_an_alert_is_no_hang) {
    auto program = Launch("alert-in-timer");
    ASSERT_TRUE(program->WaitForOutput("alert\n", 5000)) << program->Output();
    EXPECT_FALSE(program->WaitForErrors("Quillby", 4000)) << program->Errors();
    program->Kill();
}

} // namespace
