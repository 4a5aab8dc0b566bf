// Sound as a program plays it, recorded by the ALSA device each test writes a configuration
// for (the file plugin at the null plugin's pace), never a loudspeaker: tones at their
// frequency, files sample for sample, sounds mixed and stopped, and the hints for what cannot
// be played, with the program going on.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Driver.h"
#include "SoundFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 44100;

// A folder of its own for the test's sound files, its ALSA configuration and what the program
// played.
class RecordedSound : public ApplicationTestInFolder {
protected:
    RecordedSound() : ApplicationTestInFolder("/tmp/quillby-sound-XXXXXX") {}
    void SetUp() override {
        ApplicationTestInFolder::SetUp();
        if (!HasFatalFailure()) {
            Configure(RecordingAlsaConfiguration(Capture()));
        }
    }

    void Configure(const std::string& configuration) {
        std::ofstream(Folder + "/asound.conf") << configuration;
    }
    std::string Capture() const { return Folder + "/played.wav"; }
    std::string In(const std::string& name) const { return Folder + "/" + name; }

    // Runs the scenario to its end, which it reaches by itself with status 0.
    std::unique_ptr<ChildProcess> Run(const std::string& scenario,
                                      std::map<std::string, std::string> environment = {}) {
        environment["ALSA_CONFIG_PATH"] = Folder + "/asound.conf";
        environment["HOME"] = Folder;
        environment["QUILLBY_SOUNDS"] = Folder;
        auto program = Launch(scenario, environment);
        EXPECT_TRUE(program->WaitForExit(20000)) << program->Output();
        EXPECT_EQ(program->ExitStatus(), 0) << program->Errors();
        return program;
    }

    // The left and right samples the program played.
    SoundSamples Played() const {
        const SoundSamples played = ReadSoundFile(Capture());
        EXPECT_EQ(played.Rate, Rate);
        EXPECT_EQ(played.Channels, 2);
        return played;
    }
};

// The first and one past the last frame with a sample that is not 0.
std::pair<size_t, size_t> Sounding(const SoundSamples& sound) {
    size_t first = sound.Frames();
    size_t end = 0;
    for (size_t frame = 0; frame < sound.Frames(); ++frame) {
        for (int channel = 0; channel < sound.Channels; ++channel) {
            if (sound.Samples[frame * sound.Channels + channel] != 0) {
                first = std::min(first, frame);
                end = frame + 1;
            }
        }
    }
    return {first, end};
}

// The frames of the sound as the mixer plays it: in stereo (one channel on both sides), at
// the volume, rounded half away from zero.
std::vector<int16_t> AsPlayed(const SoundSamples& sound, double volume) {
    std::vector<int16_t> stereo;
    for (size_t frame = 0; frame < sound.Frames(); ++frame) {
        for (int channel = 0; channel < 2; ++channel) {
            const int16_t sample =
                sound.Samples[frame * sound.Channels + (sound.Channels > 1 ? channel : 0)];
            stereo.push_back(static_cast<int16_t>(std::lround(sample * volume)));
        }
    }
    return stereo;
}

TEST_F(RecordedSound, a_tone_is_played_at_its_frequency_for_its_length_on_both_sides) {
    auto program = Run("tone");
    EXPECT_NE(program->Output().find("tone 1\n"), std::string::npos) << program->Output();
    const SoundSamples played = Played();
    const auto [first, end] = Sounding(played);
    ASSERT_LT(first, end);
    EXPECT_NEAR(static_cast<double>(end - first) / Rate, 1.0, 0.002);
    int rises = 0;
    int16_t loudest = 0;
    for (size_t frame = first; frame < end; ++frame) {
        const int16_t left = played.Samples[frame * 2];
        EXPECT_EQ(left, played.Samples[frame * 2 + 1]) << frame;
        rises += frame > first && played.Samples[(frame - 1) * 2] < 0 && left >= 0;
        loudest = std::max<int16_t>(loudest, left);
    }
    EXPECT_NEAR(rises, 440, 2);
    EXPECT_NEAR(loudest, 16383, 2);
}

TEST_F(RecordedSound, a_file_is_played_sample_for_sample_at_its_volume) {
    const struct {
        const char* name;
        int format;
        int rate;
        int channels;
        double volume;
    } cases[] = {
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Rate, 2, 1.0},
        {"quieter.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Rate, 2, 0.5},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Rate, 1, 1.0},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Rate, 2, 1.0},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, Rate, 1, 1.0},
        {"stereo.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Rate, 2, 1.0},
        // Half the rate: every other frame played is one of the file's.
        {"slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Rate / 2, 1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Capture());
        ASSERT_TRUE(
            WriteSoundFile(In(c.name), c.format, Sine(c.rate, c.channels, 523.25, 0.3, 9000)));
        auto program = Run("file", {{"QUILLBY_SOUND_FILE", c.name},
                                    {"QUILLBY_SOUND_VOLUME", std::to_string(c.volume)}});
        EXPECT_NE(program->Output().find("sound 1\n"), std::string::npos) << program->Output();
        // What libsndfile itself reads from the file, which for OGG is what its decoder makes.
        const SoundSamples file = ReadSoundFile(In(c.name));
        const std::vector<int16_t> expected = AsPlayed(file, c.volume);
        const SoundSamples played = Played();
        const size_t step = c.rate == Rate ? 1 : 2;
        // At half the rate the first frame heard is the one half-way to the file's first.
        const size_t start = Sounding(played).first + (step - 1) - Sounding(file).first * step;
        ASSERT_GE(played.Frames(), start + file.Frames() * step);
        for (size_t frame = 0; frame < file.Frames(); ++frame) {
            const size_t at = (start + frame * step) * 2;
            ASSERT_EQ(played.Samples[at], expected[frame * 2]) << frame;
            ASSERT_EQ(played.Samples[at + 1], expected[frame * 2 + 1]) << frame;
        }
    }
}

TEST_F(RecordedSound, two_sounds_at_once_are_added_together) {
    const SoundSamples low = Sine(Rate, 2, 300, 0.5, 8000);
    const SoundSamples high = Sine(Rate, 2, 1000, 0.5, 6000);
    ASSERT_TRUE(WriteSoundFile(In("low.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, low));
    ASSERT_TRUE(WriteSoundFile(In("high.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, high));
    auto program = Run("mixed");
    EXPECT_NE(program->Output().find("low 1\nhigh 2\n"), std::string::npos) << program->Output();
    SoundSamples played = Played();
    // The low sound starts first; the high one in the same period or, if the mixer took a
    // period between the two calls, a few periods later.
    const size_t lowStart = Sounding(played).first - 1;
    for (size_t index = 0; index < low.Samples.size(); ++index) {
        played.Samples[lowStart * 2 + index] -= low.Samples[index];
    }
    const size_t highStart = Sounding(played).first - 1;
    EXPECT_LT(highStart - lowStart, size_t{Rate / 10});
    for (size_t index = 0; index < high.Samples.size(); ++index) {
        ASSERT_EQ(played.Samples[highStart * 2 + index], high.Samples[index]) << index;
    }
    EXPECT_EQ(Sounding(played).second, highStart + high.Frames());
}

TEST_F(RecordedSound, a_stopped_sound_ends_where_it_was_stopped_and_the_log_has_both_calls) {
    auto program = Run("stopped", {{"QUILLBY_TRACE", In("trace.jsonl")}});
    EXPECT_NE(program->Output().find("playing 1\nstopped 0\n"), std::string::npos)
        << program->Output();
    // Stopped after 400 ms; what the device held then (a latency of 60 ms) is still heard.
    const auto [first, end] = Sounding(Played());
    const double seconds = static_cast<double>(end - first) / Rate;
    EXPECT_GT(seconds, 0.38);
    EXPECT_LT(seconds, 0.55);
    std::ifstream trace(In("trace.jsonl"));
    std::string tone;
    std::string stop;
    std::getline(trace, tone);
    std::getline(trace, stop);
    EXPECT_EQ(tone.rfind("{\"operation\":\"tone\",\"hertz\":1000,\"milliseconds\":3000,"
                         "\"volume\":1,\"sound\":1,\"time_ms\":",
                         0),
              0u)
        << tone;
    EXPECT_EQ(stop.rfind("{\"operation\":\"stop sound\",\"sound\":1,\"time_ms\":", 0), 0u) << stop;
    const long started = std::stol(tone.substr(tone.rfind(':') + 1));
    const long stopped = std::stol(stop.substr(stop.rfind(':') + 1));
    EXPECT_GE(stopped - started, 400);
}

// A FLAC file whose header says it lasts the given number of frames.
void ClaimFrames(const std::string& path, uint32_t frames) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // "fLaC", the block's header, then in the stream information the low 32 bits of the
    // 36-bit count of frames, after 13 bytes of sizes, rate, channels and sample size.
    file.seekp(4 + 4 + 14);
    const char bytes[] = {static_cast<char>(frames >> 24), static_cast<char>(frames >> 16),
                          static_cast<char>(frames >> 8), static_cast<char>(frames)};
    file.write(bytes, 4);
}

void CutInHalf(const std::string& path) {
    fs::resize_file(path, fs::file_size(path) / 2);
}

// Cuts an Ogg file where its last page begins, so that every page left is whole.
void CutBeforeLastPage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    fs::resize_file(path, bytes.rfind("OggS"));
}

TEST_F(RecordedSound, each_file_that_cannot_play_gives_its_hint_and_the_program_goes_on) {
    const SoundSamples second = Sine(Rate, 2, 440, 1.0, 8000);
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string problem;
    } cases[] = {
        {"missing.wav", [](const std::string&) {}, "no such file: %s"},
        {"notes.wav", [](const std::string& path) { std::ofstream(path) << "do re mi\n"; },
         "%s is not a WAV, OGG, FLAC or MP3 sound"},
        {"empty.wav", [](const std::string& path) { std::ofstream{path}; }, "%s is empty"},
        {"folder.wav", [](const std::string& path) { fs::create_directory(path); },
         "%s is a folder, not a sound"},
        {"header.wav",
         [&](const std::string& path) {
             WriteSoundFile(path, wav, second);
             fs::resize_file(path, 30);
         },
         "%s is a damaged or cut-short sound (libsndfile: Error in WAV file. No 'data' chunk "
         "marker)"},
        {"cut.wav",
         [&](const std::string& path) {
             WriteSoundFile(path, wav, second);
             CutInHalf(path);
         },
         "%s is cut short: the file ends before its sound does"},
        {"cut.flac",
         [&](const std::string& path) {
             WriteSoundFile(path, flac, second);
             CutInHalf(path);
         },
         "%s is a damaged or cut-short sound (libsndfile: Error : flac decoder lost sync)"},
        {"cut.ogg",
         [&](const std::string& path) {
             WriteSoundFile(path, ogg, second);
             CutInHalf(path);
         },
         "%s is cut short: the file ends before its sound does"},
        {"page.ogg",
         [&](const std::string& path) {
             WriteSoundFile(path, ogg, Sine(Rate, 2, 440, 5.0, 8000));
             CutBeforeLastPage(path);
         },
         "%s is cut short: the file ends before its sound does"},
        {"long.flac",
         [&](const std::string& path) {
             WriteSoundFile(path, flac, second);
             ClaimFrames(path, 11 * 60 * Rate);
         },
         "%s is 11 minutes long, more than the 10 minutes a sound may have"},
        {"big.wav",
         [](const std::string& path) {
             std::ofstream{path};
             fs::resize_file(path, 300 << 20);
         },
         "%s is 300 MiB, more than the 256 MiB a sound file may have"},
    };
    std::string names;
    std::string expectedOutput;
    std::string expectedHints;
    for (const auto& c : cases) {
        c.make(In(c.name));
        names += (names.empty() ? "" : ",") + std::string(c.name);
        expectedOutput += std::string(c.name) + " 0\n";
        std::string problem = c.problem;
        problem.replace(problem.find("%s"), 2, In(c.name));
        expectedHints += "Quillby hint: PlaySound: " + problem + ".\n";
    }
    auto program = Run("each", {{"QUILLBY_SOUND_FILES", names}});
    EXPECT_EQ(program->Output(), expectedOutput + "tone 1\nlibraries 1\n");
    EXPECT_EQ(program->Errors(), expectedHints);
    const auto [first, end] = Sounding(Played());
    EXPECT_NEAR(static_cast<double>(end - first) / Rate, 0.2, 0.002);
}

TEST_F(RecordedSound, a_tone_given_values_of_no_use_gives_its_hint_and_a_volume_is_kept_to_1) {
    auto program = Run("mistakes");
    EXPECT_EQ(program->Output(), "no hertz 0\nswapped 0\nper cent 1\nlibraries 1\n");
    EXPECT_EQ(program->Errors(),
              "Quillby hint: PlayTone was given 0 hertz, and plays nothing: give a frequency "
              "from 1 to 20000, such as 440 (the A above middle C).\n"
              "Quillby hint: PlayTone was given -440 milliseconds, and plays nothing: give a "
              "length from 1 to 600000 (ten minutes), such as 200.\n"
              "Quillby hint: PlayTone was given a volume of 50: give a volume from 0 (silent) to "
              "1 (as loud as recorded).\n");
    const SoundSamples played = Played();
    EXPECT_EQ(*std::max_element(played.Samples.begin(), played.Samples.end()), 16383);
}

TEST_F(RecordedSound, without_a_sound_device_the_program_is_told_once_and_goes_on) {
    Configure(RecordingAlsaConfiguration(""));
    ASSERT_TRUE(WriteSoundFile(In("ding.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                               Sine(Rate, 1, 880, 0.1, 8000)));
    auto program = Run("each", {{"QUILLBY_SOUND_FILES", "ding.wav,ding.wav"}});
    EXPECT_EQ(program->Output(), "ding.wav 0\nding.wav 0\ntone 0\nlibraries 1\n");
    const std::string hint = program->Errors();
    EXPECT_EQ(hint.rfind("Quillby hint: PlaySound: there is no sound device (ALSA's \"default\" "
                         "device: ",
                         0),
              0u)
        << hint;
    EXPECT_NE(hint.find("), so nothing is played; the program goes on without sound.\n"),
              std::string::npos)
        << hint;
    EXPECT_EQ(std::count(hint.begin(), hint.end(), '\n'), 1) << hint;
    EXPECT_FALSE(fs::exists(Capture()));
}

TEST_F(RecordedSound, a_program_that_plays_nothing_opens_no_device_and_loads_no_sound_library) {
    auto program = Run("nothing");
    EXPECT_EQ(program->Output(), "libraries 0\n");
    EXPECT_EQ(program->Errors(), "");
    EXPECT_FALSE(fs::exists(Capture()));
}

} // namespace
