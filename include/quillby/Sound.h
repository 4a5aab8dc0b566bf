// Sounds: files and tones played through the computer's sound device while the program goes
// on. Each call returns at once; the sounds playing are mixed, and each can be stopped.
#ifndef QUILLBY_SOUND_H
#define QUILLBY_SOUND_H

#include <string>

// Plays a WAV, OGG, FLAC or MP3 file (a name without a folder is looked for in the current
// folder) at a volume from 0 (silent) to 1 (as recorded), and returns the sound's number, or
// 0 when nothing plays: a file that is missing, not a sound, damaged or longer than ten
// minutes, or no sound device; one hint says why. The first play of a file reads it, which
// for a long piece of music takes a moment; later plays of it start at once.
int PlaySound(const std::string& fileName, float volume = 1);
// Plays a tone (a sine) of the frequency, from 1 to 20000 hertz (440 is the A above middle
// C), for the milliseconds, and returns its number as PlaySound does. At volume 1 it is half
// as loud as a sound can be.
int PlayTone(float hertz, float milliseconds, float volume = 1);
// Stops the sound of that number at once; a number that has ended, or 0, stops nothing.
void StopSound(int sound);
void StopAllSounds();
// Whether the sound of that number is still playing.
bool IsSoundPlaying(int sound);

#endif
