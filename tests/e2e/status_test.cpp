// How a program ends: with status 1 when the toolkit reported a failure and gave up, with 0
// when the program or its user chose the end; and the hints a program's mistakes give.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Runs programs that end by themselves and compares their exit status and whole output with fixed
// texts, so a changed message in the toolkit must be changed here too. Output is read after the
// exit, when it is complete. The display cases alter the test's own environment around a launch,
// and the hint cases run one scenario with hints on and off.
class Ending : public ApplicationTest {
protected:
    // Launches the program with DISPLAY set to the value, or unset, and restores the test's own.
    std::unique_ptr<ChildProcess> LaunchWithDisplay(const std::optional<std::string>& value) {
        // Copied into a string because setenv and unsetenv may invalidate the pointer getenv
        // returns. The test itself must run with DISPLAY set.
        const std::string own = std::getenv("DISPLAY");
        // An empty value still sets the variable, which is a different case from unsetting it.
        if (value) {
            setenv("DISPLAY", value->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        // The child inherits the environment as it is at the launch, so the change must come
        // before it and can be undone right after.
        auto program = Launch("none");
        setenv("DISPLAY", own.c_str(), 1);
        return program;
    }
};

struct EndingCase {
    const char* scenario;
    int status;
    // The whole of standard output, so an empty string demands that nothing is printed.
    const char* output;
};

TEST_F(Ending, each_scenario_ends_with_its_status_and_says_what_it_reports) {
    const EndingCase cases[] = {
        {"null-graphic", 1, "Unable to allocate memory in function: InsertGraphic\n"},
        {"empty-list", 1,
         "A request has been made to retrieve information from the first item in a "
         "GraphicManager when there are no items in the list.\n"
         "The program is being terminated.\n"},
        // LoadFont reports and leaves the decision to its caller, here the program's own end.
        {"load-font", 0, "Unable to load the desired font: quillby-no-such-font\n"},
        {"terminate", 0, ""},
    };
    for (const EndingCase& c : cases) {
        // All scenarios share one test, so a failure has to name the one it belongs to.
        SCOPED_TRACE(c.scenario);
        auto program = Launch(c.scenario);
        ExpectExit(*program, c.status);
        EXPECT_EQ(program->Output(), c.output);
    }
}

TEST_F(Ending, without_a_display_the_program_says_how_to_get_one_and_ends_with_status_1) {
    // Adjacent literals are joined, so QUILLBY_APP has to be a string literal.
    const std::string advice = "DISPLAY is not set: run the program in a graphical session, or "
                               "on a virtual display with xvfb-run -a " QUILLBY_APP "\n";
    // Unset and empty give the same error and the advice; a display that is named but cannot be
    // opened gives only the error, as the advice would not apply.
    const struct {
        std::optional<std::string> display;
        std::string errors;
    } cases[] = {
        {std::nullopt, "ERROR opening display []\n" + advice},
        {std::string(), "ERROR opening display []\n" + advice},
        {std::string(":4242"), "ERROR opening display [:4242]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or("(unset)"));
        auto program = LaunchWithDisplay(c.display);
        ASSERT_TRUE(program->WaitForExit(5000));
        EXPECT_EQ(program->ExitStatus(), 1);
        EXPECT_EQ(program->Errors(), c.errors);
        EXPECT_EQ(program->Output(), "");
    }
}

class Hints : public ApplicationTest {};

TEST_F(Hints, a_program_s_mistakes_are_named_on_standard_error_and_change_no_status) {
    auto program = Launch("mistakes");
    ASSERT_TRUE(program->WaitForExit(5000));
    // Hints only inform: the program still ends with 0, unlike the failures above.
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_EQ(program->Output(), "");
    // One comparison fixes the wording, the order and the number of the hints, so a repeated hint
    // fails as well.
    EXPECT_EQ(program->Errors(),
              "Quillby hint: RenderRectangle on window \"Status\", which was never opened, draws "
              "nothing: call its Open() first.\n"
              "Quillby hint: RenderRectangle was given color(9), which is none of the eight, and "
              "draws nothing: use Black, White, Red, Green, Blue, Yellow, Cyan or Magenta.\n"
              "Quillby hint: ApiMain returned with no window open, so the program ends now: open "
              "one in ApiMain, for example w.Open().\n");
}

TEST_F(Hints, QUILLBY_HINTS_0_turns_them_all_off) {
    // The same scenario as above, so the variable is the only difference.
    auto program = Launch("mistakes", {{"QUILLBY_HINTS", "0"}});
    ExpectCleanExit(*program);
    EXPECT_EQ(program->Output(), "");
}

} // namespace
