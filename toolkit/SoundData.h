// What a sound holds once decoded, the decoder, and the form every sound is mixed in. Not
// installed.
#ifndef QUILLBY_SOUNDDATA_H
#define QUILLBY_SOUNDDATA_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillby {

// Every sound is mixed and played as 16-bit stereo at this rate; a file at another rate is
// resampled to it once, when it is decoded.
constexpr int MixRate = 44100;
constexpr int MixChannels = 2;

// The longest sound or tone played: ten minutes, 106 MB once decoded.
constexpr double LongestSoundSeconds = 600;

// A decoded sound: left and right samples in turn, at MixRate.
struct DecodedSound {
    std::vector<int16_t> Samples;
    size_t Frames() const { return Samples.size() / MixChannels; }
};

// Decodes a WAV, OGG, FLAC or MP3 file held in memory (anything libsndfile reads), of at most
// longestSeconds. On failure returns false and says what is wrong in problem, as the end of
// a sentence that begins with the file's name ("is not a WAV, OGG, FLAC or MP3 sound"). A file cut
// short or damaged is refused whole.
bool DecodeSound(const unsigned char* bytes, size_t size, double longestSeconds,
                 DecodedSound& sound, std::string& problem);

} // namespace quillby

#endif
