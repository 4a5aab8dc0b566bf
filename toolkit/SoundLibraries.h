// ALSA (libasound) and libsndfile, loaded with dlopen when a program first plays a sound, so
// that a program that plays none loads neither. Not installed.
#ifndef QUILLBY_SOUNDLIBRARIES_H
#define QUILLBY_SOUNDLIBRARIES_H

#include <string>

#include <alsa/asoundlib.h>
#include <sndfile.h>

namespace quillby {

// The functions of libsndfile the decoder calls.
struct SndfileFunctions {
    decltype(&sf_open_virtual) OpenVirtual;
    decltype(&sf_readf_short) ReadFrames;
    decltype(&sf_error) Error;
    decltype(&sf_strerror) ErrorText;
    decltype(&sf_close) Close;
};

// The functions of ALSA's library the sound output calls.
struct AlsaFunctions {
    decltype(&snd_pcm_open) Open;
    decltype(&snd_pcm_set_params) SetParameters;
    decltype(&snd_pcm_nonblock) NonBlocking;
    decltype(&snd_pcm_writei) Write;
    decltype(&snd_pcm_recover) Recover;
    decltype(&snd_pcm_prepare) Prepare;
    decltype(&snd_pcm_drop) Drop;
    decltype(&snd_pcm_close) Close;
    decltype(&snd_strerror) ErrorText;
    decltype(&snd_lib_error_set_handler) SetErrorHandler;
};

// Each loads its library at the first call and returns the same table after; null, with why
// in problem, when the library is not installed or lacks a function.
const SndfileFunctions* Sndfile(std::string& problem);
const AlsaFunctions* Alsa(std::string& problem);

} // namespace quillby

#endif
