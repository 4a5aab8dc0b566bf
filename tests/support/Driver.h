// For drivers: a fixture that starts the application under test in a scenario and checks how
// it ended.
#ifndef QUILLBY_TESTS_DRIVER_H
#define QUILLBY_TESTS_DRIVER_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Process.h"
#include "XClient.h"

class ApplicationTest : public testing::Test {
protected:
    // Starts QUILLBY_APP with QUILLBY_SCENARIO set.
    std::unique_ptr<ChildProcess> Launch(const std::string& scenario,
                                         std::map<std::string, std::string> environment = {}) {
        environment["QUILLBY_SCENARIO"] = scenario;
        return std::make_unique<ChildProcess>(QUILLBY_APP, environment);
    }
    // Launches the scenario and waits for the program's "ready" line.
    std::unique_ptr<ChildProcess> Start(const std::string& scenario,
                                        std::map<std::string, std::string> environment = {}) {
        auto program = Launch(scenario, std::move(environment));
        EXPECT_TRUE(program->WaitForOutput("ready\n", 10000)) << program->Output();
        return program;
    }
    // Waits for the program's end and checks that it ended well.
    void ExpectCleanExit(ChildProcess& program) { ExpectExit(program, 0); }
    // The same for a program the toolkit gave up on, after saying why on standard output.
    void ExpectGaveUp(ChildProcess& program) { ExpectExit(program, 1); }
    void ExpectExit(ChildProcess& program, int status, int timeoutMs = 5000) {
        ASSERT_TRUE(program.WaitForExit(timeoutMs)) << program.Output();
        EXPECT_EQ(program.ExitStatus(), status);
        EXPECT_EQ(program.Errors(), "");
    }
    XClient Client;
};

// An application test with a folder of its own, made from a mkdtemp pattern for each case and
// removed after it with what was written into it.
class ApplicationTestInFolder : public ApplicationTest {
protected:
    explicit ApplicationTestInFolder(std::string pattern) : Pattern(std::move(pattern)) {}
    void SetUp() override {
        std::string name = Pattern;
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        Folder = name;
    }
    void TearDown() override {
        if (!Folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(Folder, ignored);
        }
    }
    std::string Folder;

private:
    std::string Pattern;
};

#endif
