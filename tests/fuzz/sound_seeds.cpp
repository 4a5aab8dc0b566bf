// Writes the sound fuzzer's first corpus: short valid files of each kind the toolkit plays,
// mono and stereo, at the mixing rate and at others. Usage: sound_seeds FOLDER
#include <sndfile.h>

#include <string>

#include "SoundFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        int format;
        int rate;
        int channels;
    } kinds[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1},
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 2},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
    };
    for (const auto& kind : kinds) {
        if (!WriteSoundFile(folder + "/" + kind.name, kind.format,
                            Sine(kind.rate, kind.channels, 440, 0.05, 12000))) {
            return 1;
        }
    }
    return 0;
}
