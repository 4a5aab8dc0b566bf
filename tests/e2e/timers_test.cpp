// Timers made with Every and After in whole programs, counted and timed against the clock:
// several in one window, one-shots, a timer stopped by its own callback, a 60 a second rate,
// and timers that stop with their window. The bounds are generous: the machine is shared.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Driver.h"

namespace {

// Each timer's tick times, in milliseconds since ApiMain began, by the name it wrote.
std::map<std::string, std::vector<double>> TicksOf(const std::string& output) {
    std::map<std::string, std::vector<double>> ticks;
    std::istringstream lines(output);
    std::string name;
    double when = 0;
    while (lines >> name >> when) {
        ticks[name].push_back(when);
    }
    return ticks;
}

class Timers : public ApplicationTest {
protected:
    // Runs the scenario to its own end and returns its ticks.
    std::map<std::string, std::vector<double>> Run(const std::string& scenario) {
        auto program = Launch(scenario);
        ExpectExit(*program, 0, 15000);
        return TicksOf(program->Output());
    }
};

TEST_F(Timers, several_timers_in_one_window_each_keep_their_own_period) {
    auto ticks = Run("several");
    ASSERT_EQ(ticks["end"].size(), 1u);
    const double end = ticks["end"][0];
    // About a second of ticks: every 20 ms, every 100 ms, and the old timer every 250 ms.
    EXPECT_NEAR(ticks["fast"].size(), end / 20, end / 20 * 0.2);
    EXPECT_NEAR(ticks["slow"].size(), end / 100, 2);
    EXPECT_GE(ticks["old"].size(), 2u);
    EXPECT_LE(ticks["old"].size(), 4u);
    ASSERT_FALSE(ticks["slow"].empty());
    EXPECT_GE(ticks["slow"][0], 100);
}

TEST_F(Timers, a_one_shot_ticks_once_after_its_time) {
    auto ticks = Run("several");
    ASSERT_EQ(ticks["once"].size(), 1u);
    EXPECT_GE(ticks["once"][0], 300);
    EXPECT_LT(ticks["once"][0], 800);
}

TEST_F(Timers, a_lambda_keeps_its_count_and_stops_its_own_timer_from_its_callback) {
    auto ticks = Run("several");
    EXPECT_EQ(ticks["self1"].size(), 1u);
    EXPECT_EQ(ticks["self2"].size(), 1u);
    EXPECT_EQ(ticks["self3"].size(), 1u);
    EXPECT_EQ(ticks["self4"].size(), 0u);
}

TEST_F(Timers, sixty_a_second_gives_sixty_ticks_a_second_within_two_percent) {
    auto ticks = Run("rate");
    ASSERT_EQ(ticks["elapsed"].size(), 1u);
    EXPECT_NEAR(ticks["elapsed"][0], 2000, 40);
}

TEST_F(Timers, closing_a_window_stops_its_timers_and_leaves_the_others_going) {
    auto ticks = Run("closing");
    ASSERT_EQ(ticks["closed"].size(), 1u);
    const double closed = ticks["closed"][0];
    ASSERT_FALSE(ticks["one"].empty());
    EXPECT_LT(ticks["one"].back(), closed);
    // Two's timer was not stopped by One's StopTimer, and ticks on after One has closed.
    ASSERT_FALSE(ticks["two"].empty());
    EXPECT_GT(ticks["two"].back(), closed);
    EXPECT_GE(ticks["two"].size(), 8u);
    // A window deleted by its own timer's callback ticks once.
    EXPECT_EQ(ticks["doomed"].size(), 1u);
}

TEST_F(Timers, timers_made_before_their_window_opens_count_from_the_opening) {
    auto ticks = Run("before-open");
    ASSERT_EQ(ticks["open"].size(), 1u);
    const double opened = ticks["open"][0];
    ASSERT_EQ(ticks["after"].size(), 1u);
    EXPECT_GE(ticks["after"][0], opened + 50);
    ASSERT_FALSE(ticks["every"].empty());
    EXPECT_GE(ticks["every"][0], opened + 100);
    EXPECT_NEAR(ticks["every"].size(), 5, 1);
}

} // namespace
