// Adding the sounds that play into one stream: decoded samples as they are, tones made as
// they go, each at its volume.
#include "SoundMixing.h"

#include <algorithm>
#include <cmath>

namespace quillby {

namespace {

// A tone at volume 1 reaches half the loudest sample, and rises and falls over 5 ms at its
// ends, so that it starts and stops without a click.
constexpr double ToneLoudest = 16383;
constexpr size_t ToneRampFrames = MixRate / 200;

int32_t Gain(float volume) {
    return static_cast<int32_t>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 65536.0f));
}

double ToneSample(const Voice& voice, size_t frame) {
    const size_t ramp = std::min(ToneRampFrames, voice.ToneFrames / 2);
    const size_t edge = std::min(frame, voice.ToneFrames - 1 - frame);
    const double envelope = edge < ramp ? static_cast<double>(edge) / ramp : 1.0;
    const double turns = voice.Step * static_cast<double>(frame);
    return ToneLoudest * envelope * std::sin(2 * M_PI * (turns - std::floor(turns)));
}

} // namespace

Voice SoundVoice(std::shared_ptr<const DecodedSound> sound, float volume) {
    Voice voice;
    voice.Gain = Gain(volume);
    voice.Sound = std::move(sound);
    return voice;
}

Voice ToneVoice(float hertz, float milliseconds, float volume) {
    Voice voice;
    voice.Gain = Gain(volume);
    voice.ToneFrames = static_cast<size_t>(std::llround(milliseconds * (MixRate / 1000.0)));
    voice.Step = hertz / static_cast<double>(MixRate);
    return voice;
}

void MixVoices(std::vector<Voice>& voices, int16_t* out, size_t frames) {
    std::vector<int32_t> sum(frames * MixChannels, 0);
    const auto scaled = [](double sample, int32_t gain) {
        return static_cast<int32_t>(std::lround(sample * gain / 65536.0));
    };
    for (Voice& voice : voices) {
        const size_t count =
            std::min(frames, voice.Length() - std::min(voice.Next, voice.Length()));
        for (size_t frame = 0; frame < count; ++frame) {
            int32_t* into = sum.data() + frame * MixChannels;
            if (voice.Sound != nullptr) {
                const int16_t* samples =
                    voice.Sound->Samples.data() + (voice.Next + frame) * MixChannels;
                into[0] += scaled(samples[0], voice.Gain);
                into[1] += scaled(samples[1], voice.Gain);
            } else {
                const int32_t sample = scaled(ToneSample(voice, voice.Next + frame), voice.Gain);
                into[0] += sample;
                into[1] += sample;
            }
        }
        voice.Next += count;
    }
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [](const Voice& voice) { return voice.Next >= voice.Length(); }),
                 voices.end());
    for (size_t index = 0; index < sum.size(); ++index) {
        out[index] = static_cast<int16_t>(std::clamp(sum[index], -32768, 32767));
    }
}

} // namespace quillby
