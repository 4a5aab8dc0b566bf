// What the test applications share: the scenario their driver picked, and a line on standard
// output, flushed at once, for each thing the driver waits for.
#ifndef QUILLBY_TESTS_SCENARIO_H
#define QUILLBY_TESTS_SCENARIO_H

#include <cstdlib>
#include <iostream>
#include <string>

#include <quillby.h>

// QUILLBY_SCENARIO, or empty.
inline std::string Scenario() {
    const char* chosen = std::getenv("QUILLBY_SCENARIO");
    return chosen == nullptr ? "" : chosen;
}

inline void Say(const std::string& line) {
    std::cout << line << std::endl;
}

// "click X Y", in centimetres.
inline int SayClickAt(const Position& where) {
    std::cout << "click " << where.GetXDistance() << " " << where.GetYDistance() << std::endl;
    return 0;
}

// A callback that only says its line, for callbacks the driver needs only to see run; the
// line is a constexpr char array.
template <const char* Line> int SayLine() {
    Say(Line);
    return 0;
}

inline int SayRefresh() {
    Say("refresh");
    return 0;
}

inline void SayCallback() {
    Say("callback");
}

#endif
