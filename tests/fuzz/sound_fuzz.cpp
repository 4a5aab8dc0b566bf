// The sound decoder under any bytes: WAV, OGG and FLAC files that are cut short, corrupt, claim
// to be huge or are not sounds at all must give a sound or a reason, never a crash, a leak or
// a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SoundData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillby::DecodedSound sound;
    std::string problem;
    // A shorter budget than the toolkit's, so that each input takes milliseconds.
    const bool decoded = quillby::DecodeSound(data, size, 5.0, sound, problem);
    if (decoded == !problem.empty() && decoded) {
        __builtin_trap();
    }
    if (decoded && (sound.Frames() == 0 || sound.Frames() > 5 * quillby::MixRate + 1 ||
                    sound.Samples.size() % quillby::MixChannels != 0)) {
        __builtin_trap();
    }
    return 0;
}
