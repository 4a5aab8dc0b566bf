#!/usr/bin/env python3
"""Writes the alien game's sound: eep.wav, a short chirp rising from 600 to 1800 hertz, as 16-bit
mono WAV at 22050 samples a second. Run it in this folder to make the file again."""

import math
import struct
import wave

RATE = 22050
SECONDS = 0.15


def chirp():
    frames = int(RATE * SECONDS)
    phase = 0.0
    for index in range(frames):
        hertz = 600 + 1200 * index / frames
        phase += 2 * math.pi * hertz / RATE
        fade = min(1.0, index / 200, (frames - index) / 400)
        yield int(12000 * fade * math.sin(phase))


with wave.open("eep.wav", "wb") as sound:
    sound.setnchannels(1)
    sound.setsampwidth(2)
    sound.setframerate(RATE)
    sound.writeframes(b"".join(struct.pack("<h", sample) for sample in chirp()))
