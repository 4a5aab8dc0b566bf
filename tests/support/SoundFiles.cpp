// Sound files written and read with libsndfile, and the recording device's configuration.
#include "SoundFiles.h"

#include <cmath>

#include <sndfile.h>

bool WriteSoundFile(const std::string& path, int format, const SoundSamples& sound) {
    SF_INFO info = {};
    info.samplerate = sound.Rate;
    info.channels = sound.Channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(sound.Frames());
    // Counts are in frames, not samples: 200 stereo samples are 100 frames. A short write makes
    // the result false, but the file is still closed below.
    const bool written = sf_writef_short(file, sound.Samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

SoundSamples ReadSoundFile(const std::string& path) {
    SoundSamples sound;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return sound;
    }
    sound.Rate = info.samplerate;
    sound.Channels = info.channels;
    // Room for 4096 frames of interleaved samples. The reader returns frames, so a last piece of
    // 100 stereo frames appends 100 * 2 = 200 samples.
    std::vector<int16_t> chunk(4096 * static_cast<size_t>(info.channels));
    sf_count_t got = 0;
    while ((got = sf_readf_short(file, chunk.data(), 4096)) > 0) {
        sound.Samples.insert(sound.Samples.end(), chunk.begin(),
                             chunk.begin() + got * info.channels);
    }
    sf_close(file);
    return sound;
}

// Half a second at 8000 Hz gives 4000 frames, starting at phase 0. loudest must not exceed 32767,
// or the rounded value would not fit a 16-bit sample.
SoundSamples Sine(int rate, int channels, double hertz, double seconds, double loudest) {
    SoundSamples sound;
    sound.Rate = rate;
    sound.Channels = channels;
    const long frames = std::lround(seconds * rate);
    for (long frame = 0; frame < frames; ++frame) {
        const double value = loudest * std::sin(2 * M_PI * hertz * frame / rate);
        sound.Samples.insert(sound.Samples.end(), static_cast<size_t>(channels),
                             static_cast<int16_t>(std::lround(value)));
    }
    return sound;
}

std::string RecordingAlsaConfiguration(const std::string& capture) {
    if (capture.empty()) {
        // This works as a missing device only where the machine has no card 7.
        return "pcm.!default { type hw card 7 device 0 }\n";
    }
    // The name goes between quotes unescaped, so it must not contain a quote itself.
    return "pcm.!default {\n"
           "    type file\n"
           "    slave.pcm { type null }\n"
           "    file \"" +
           capture +
           "\"\n"
           "    format \"wav\"\n"
           "}\n";
}
