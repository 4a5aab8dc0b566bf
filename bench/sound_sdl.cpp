// Sound benchmark, SDL_mixer side: opens the audio device with 32 channels, loads the beep
// with Mix_LoadWAV and times Mix_PlayChannel of it. Prints the "starts/s" line.
#include <cstdio>
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

#include "Beep.h"

int main(int, char**) {
    const std::string beep = WriteBeep();
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        return 1;
    }
    Mix_AllocateChannels(BeepBatch);
    Mix_Chunk* chunk = Mix_LoadWAV(beep.c_str());
    if (chunk == nullptr) {
        return 1;
    }
    MeasureStarts([chunk] { Mix_PlayChannel(-1, chunk, 0); }, [] { Mix_HaltChannel(-1); });
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_Quit();
    std::remove(beep.c_str());
    return 0;
}
