// Start-up against servers of different kinds: the pixel scale from the screen width, and the
// colours, also from a colormap with no room left.

#include <cstdlib>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

struct Colours {
    std::vector<unsigned long> table;
    std::vector<unsigned long> buttons;
};

// Reads the "colours ... buttons ..." line that the application writes at its very end.
Colours ReportedColours(const std::string& output) {
    Colours colours;
    std::istringstream words(output.substr(output.find("colours")));
    std::string word;
    words >> word;
    std::vector<unsigned long>* filling = &colours.table;
    while (words >> word) {
        if (word == "buttons") {
            filling = &colours.buttons;
        } else {
            filling->push_back(std::stoul(word));
        }
    }
    return colours;
}

const char* const FirstChoices[8] = {"black", "white",   "red1",  "green1",
                                     "blue1", "yellow1", "cyan1", "magenta1"};

class Scale : public ApplicationTest {};

TEST_F(Scale, the_scale_is_the_screen_width_over_29_floored_and_at_least_1) {
    const char* expected = std::getenv("QUILLBY_EXPECT_SCALE");
    ASSERT_NE(expected, nullptr);
    auto program = Launch("none", {{"QUILLBY_REPORT_SCALE", "1"}});
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_NE(program->Output().find("scale " + std::string(expected) + "\n"), std::string::npos)
        << program->Output();
}

class TrueColour : public ApplicationTest {};

TEST_F(TrueColour, every_colour_comes_from_its_first_choice_name) {
    auto program = Launch("none", {{"QUILLBY_REPORT_COLOURS", "1"}, {"QUILLBY_HINTS", "0"}});
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->Errors(), "");
    const Colours colours = ReportedColours(program->Output());
    ASSERT_EQ(colours.table.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(colours.table[static_cast<size_t>(i)], Client.NamedPixel(FirstChoices[i]))
            << FirstChoices[i];
    }
    EXPECT_NE(Client.NamedPixel("red1"), Client.NamedPixel("red2"));
    EXPECT_EQ(colours.buttons,
              (std::vector<unsigned long>{Client.NamedPixel("gray85"), Client.NamedPixel("gray92"),
                                          Client.NamedPixel("gray41")}));
}

// An 8-bit PseudoColor screen whose colormap this client fills, so that no new colour can
// be had; colours already in a shared cell still can.
class FullColormap : public ApplicationTest {
protected:
    void Fill() {
        const Colormap colormap = DefaultColormap(Client.Connection(), 0);
        unsigned long pixel;
        while (XAllocColorCells(Client.Connection(), colormap, 0, nullptr, 0, &pixel, 1) != 0) {
        }
        Client.Sync();
    }
    unsigned long Share(const char* name) {
        XColor exact, screen;
        const Colormap colormap = DefaultColormap(Client.Connection(), 0);
        XAllocNamedColor(Client.Connection(), colormap, name, &screen, &exact);
        return screen.pixel;
    }
};

// This server's colormap already shares cells for black, white and the six pure colours, so
// the first colour that needs a cell of its own is the button face's grey.
TEST_F(FullColormap, a_colour_without_either_name_stops_start_up_before_ApiMain) {
    ASSERT_EQ(DefaultVisual(Client.Connection(), 0)->c_class, PseudoColor);
    Fill();
    auto program = Launch("none", {{"QUILLBY_REPORT_COLOURS", "1"}});
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->ExitStatus(), 1);
    EXPECT_EQ(program->Errors(), "In function: WindowManager\n"
                                 "\tFailed to find a color match for colors: gray85 and gray86.\n"
                                 "\tClose down any applications that might be using\n"
                                 "\tthese colors and try again.\n");
    EXPECT_EQ(program->Output().find("ApiMain"), std::string::npos);
    const Colours colours = ReportedColours(program->Output());
    ASSERT_EQ(colours.table.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(colours.table[static_cast<size_t>(i)], Share(FirstChoices[i]));
    }
    EXPECT_EQ(colours.buttons, (std::vector<unsigned long>{0, 0, 0}));
}

TEST_F(FullColormap, the_second_choice_name_is_used_when_the_first_cannot_be_had) {
    const unsigned long gray86 = Share("gray86");
    Fill();
    auto program = Launch("none", {{"QUILLBY_REPORT_COLOURS", "1"}});
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->ExitStatus(), 1);
    EXPECT_NE(program->Errors().find("colors: gray92 and gray93.\n"), std::string::npos)
        << program->Errors();
    const Colours colours = ReportedColours(program->Output());
    EXPECT_EQ(colours.buttons, (std::vector<unsigned long>{gray86, 0, 0}));
}

} // namespace
