// The sound output: ALSA's default device, opened at the first sound, and the thread that
// mixes the sounds playing and feeds it, so that no call of the program's waits for the
// device. Not installed.
#ifndef QUILLBY_SOUNDOUTPUT_H
#define QUILLBY_SOUNDOUTPUT_H

#include <string>

#include "SoundMixing.h"

namespace quillby {

// Starts the voice, opening the device and the thread at the first call (and again after the
// device failed). False, with why in problem, when no device can be had; busy then tells
// whether another program holds it. A failed device is tried again a second later at most.
bool StartVoice(Voice voice, std::string& problem, bool& busy);
// Stops the voice of that number at once; 0 stops them all.
void StopVoice(int number);
bool VoicePlaying(int number);

} // namespace quillby

#endif
