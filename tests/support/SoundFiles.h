// Sound files for the tests, written and read back with libsndfile, and the sound device a
// test gives a program: ALSA's file plugin writing what it plays into a WAV file, at the pace
// of the null plugin, never a loudspeaker.
#ifndef QUILLBY_TESTS_SOUNDFILES_H
#define QUILLBY_TESTS_SOUNDFILES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SoundSamples {
    int Rate = 0;
    int Channels = 0;
    // The channels' samples in turn, frame by frame.
    std::vector<int16_t> Samples;
    size_t Frames() const { return Channels > 0 ? Samples.size() / Channels : 0; }
};

// Writes the samples in a libsndfile format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
bool WriteSoundFile(const std::string& path, int format, const SoundSamples& sound);
// Reads any file libsndfile reads, as 16-bit samples; empty when it cannot.
SoundSamples ReadSoundFile(const std::string& path);

// The frames of a sine of the frequency and loudness (the largest sample), in every channel.
SoundSamples Sine(int rate, int channels, double hertz, double seconds, double loudest);

// An ALSA configuration whose default device records into the file, or (with an empty file
// name) one whose default device does not exist.
std::string RecordingAlsaConfiguration(const std::string& capture);

#endif
