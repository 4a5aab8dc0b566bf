// The drawing log (QUILLBY_TRACE) in whole programs: what it refuses (a pipe with no reader),
// a file-size limit, two programs sharing one log, and strict UTF-8 JSON of what was drawn.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Driver.h"
#include "Utf8.h"

namespace {

// getline drops the newline and still returns a last line that lacks one, so a torn end of the log
// shows up as an extra, shorter entry. A file that cannot be opened gives no lines at all.
std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The exact entry expected for each line drawn, 120 characters without its newline.
const std::string LineCall = "{\"operation\":\"line\",\"window\":\"Logged\",\"window_size\":[6,4],"
                             "\"from\":[0.5,0.5],\"to\":[5.5,3.5],\"colour\":\"blue\","
                             "\"thickness\":0}";

class DrawingLog : public ApplicationTestInFolder {
protected:
    DrawingLog() : ApplicationTestInFolder("/tmp/quillby-log-XXXXXX") {}
};

TEST_F(DrawingLog, a_pipe_with_no_reader_is_refused_and_the_program_runs_on) {
    const std::string pipe = Folder + "/pipe";
    // Opening a pipe for writing normally blocks until a reader comes, and nobody reads this one;
    // the ten seconds below turn such a hang into a failure.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto program = Launch("lines", {{"QUILLBY_TRACE", pipe}});
    ASSERT_TRUE(program->WaitForExit(10000)) << "the first drawing hung on the pipe";
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_EQ(program->Output(), "drawn\n");
    EXPECT_EQ(program->Errors(),
              "QUILLBY_TRACE: cannot write " + pipe + "; no drawing is logged\n");
}

TEST_F(DrawingLog, a_file_size_limit_ends_the_log_at_a_whole_line_and_the_program_runs_on) {
    const std::string log = Folder + "/drawing.jsonl";
    auto program = Launch("limited", {{"QUILLBY_TRACE", log}, {"QUILLBY_LINES", "1000"}});
    ASSERT_TRUE(program->WaitForExit(10000));
    EXPECT_EQ(program->ExitStatus(), 0);
    EXPECT_EQ(program->Output(), "drawn\n");
    const std::vector<std::string> lines = LinesOf(log);
    // The limit is 2000 bytes and a line takes 121 with its newline: 2000 / 121 is 16, which fills
    // 1936 bytes. Part of a seventeenth line in the other 64 would make 17 entries.
    EXPECT_EQ(lines.size(), 2000 / (LineCall.size() + 1));
    EXPECT_EQ(lines, std::vector<std::string>(lines.size(), LineCall));
}

TEST_F(DrawingLog, two_programs_sharing_one_log_keep_every_line_whole) {
    const std::string log = Folder + "/drawing.jsonl";
    // Left over from an earlier run: a log is appended to, never cut.
    std::ofstream(log) << "{\"operation\":\"earlier\"}\n";
    // Both start before either is waited for, so that their writes can overlap.
    auto first = Launch("lines", {{"QUILLBY_TRACE", log}, {"QUILLBY_LINES", "3000"}});
    auto second = Launch("lines", {{"QUILLBY_TRACE", log}, {"QUILLBY_LINES", "3000"}});
    ExpectExit(*first, 0, 20000);
    ExpectExit(*second, 0, 20000);
    const std::vector<std::string> lines = LinesOf(log);
    // One earlier line and 2 x 3000 new ones. This must hold before the lines are indexed below.
    ASSERT_EQ(lines.size(), 6001u);
    EXPECT_EQ(lines[0], "{\"operation\":\"earlier\"}");
    // Both programs write the same text, so their order does not matter, while two lines run
    // together or split would differ from it.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              std::vector<std::string>(6000, LineCall));
}

TEST_F(DrawingLog, text_is_logged_as_drawn_in_strict_utf8) {
    const std::string log = Folder + "/drawing.jsonl";
    auto program = Launch("texts", {{"QUILLBY_TRACE", log}, {"QUILLBY_HINTS", "0"}});
    ExpectExit(*program, 0, 10000);
    const std::string prefix =
        "{\"operation\":\"text\",\"window\":\"Logged\",\"window_size\":[6,4],\"at\":[3,2],"
        "\"text\":\"";
    const std::string suffix = "\",\"colour\":\"black\",\"background\":\"white\"}";
    // Latin-1, an overlong form, a surrogate and a value beyond U+10FFFF: U+FFFD for each part,
    // as each is drawn.
    const std::vector<std::string> texts = {"caf\uFFFD",          "\uFFFD\uFFFD",
                                            "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD\uFFFD",
                                            "ok \u20AC",          "\\u007f"};
    const std::vector<std::string> lines = LinesOf(log);
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(lines[i], prefix + texts[i] + suffix);
        bool invalid = false;
        // U+FFFD itself is valid UTF-8, so only bytes left malformed in the line raise the flag.
        quillby::DecodeUtf8(lines[i].data(), lines[i].size(), &invalid);
        EXPECT_FALSE(invalid) << lines[i];
    }
}

} // namespace
