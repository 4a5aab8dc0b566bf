// The sounds playing and how they are added together into one stream. Not installed.
#ifndef QUILLBY_SOUNDMIXING_H
#define QUILLBY_SOUNDMIXING_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundData.h"

namespace quillby {

// One sound playing: a decoded file from its next frame on, or a tone made as it plays.
struct Voice {
    int Number = 0;
    // The volume as a multiple of 1/65536: 65536 plays the samples exactly as they are.
    int32_t Gain = 65536;
    std::shared_ptr<const DecodedSound> Sound;
    size_t Next = 0;
    // A tone: its length in frames, and its step in turns of the sine a frame.
    size_t ToneFrames = 0;
    double Step = 0;

    size_t Length() const { return Sound != nullptr ? Sound->Frames() : ToneFrames; }
};

// The most sounds that play at once; one more stops the one that started first.
constexpr size_t MostVoices = 32;

// A decoded sound, or a sine of hertz for the milliseconds, at the volume (0 to 1); numbered
// when it starts.
Voice SoundVoice(std::shared_ptr<const DecodedSound> sound, float volume);
Voice ToneVoice(float hertz, float milliseconds, float volume);

// Adds the next frames of every voice into out (left and right in turn), clipped to 16 bits,
// and drops the voices that have ended.
void MixVoices(std::vector<Voice>& voices, int16_t* out, size_t frames);

} // namespace quillby

#endif
