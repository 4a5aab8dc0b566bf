"""The run's own sound device: ALSA's file plugin at the null plugin's pace, which writes what
the program plays into a WAV file and reaches no loudspeaker. The program finds it through
ALSA_CONFIG_PATH, which names the one configuration ALSA then reads, so no device of the
machine's is known inside."""

import os
import struct

CONFIGURATION = "asound.conf"
RECORDING = "sound.wav"


def configuration(recording: str) -> str:
    """ALSA's configuration whose default device records into the file; the path is the
    tool's own, which holds no quote or backslash."""
    return ("pcm.!default {\n"
            "    type file\n"
            "    slave.pcm { type null }\n"
            f'    file "{recording}"\n'
            '    format "wav"\n'
            "}\n")


def prepare(folder: str, recording: str) -> None:
    """Writes the configuration, recording into the given path as the program sees it, and
    an empty recording, both into the folder."""
    with open(os.path.join(folder, CONFIGURATION), "w") as file:
        file.write(configuration(recording))
    open(os.path.join(folder, RECORDING), "wb").close()


def collect(folder: str, destination: str, limit: int) -> None:
    """Copies what the program played, at most limit bytes, from the folder's recording to
    the destination; a program that played nothing leaves no recording there, nor an older
    run's."""
    source = os.path.join(folder, RECORDING)
    try:
        size = os.path.getsize(source)
    except OSError:
        size = 0
    try:
        if size == 0:
            if os.path.lexists(destination):
                os.remove(destination)
            return
        with open(source, "rb") as recorded, open(destination, "wb") as copy:
            copy.write(whole(recorded.read(limit)))
    except OSError:
        pass


def whole(wave: bytes) -> bytes:
    """The recording with its lengths set from what it holds: ALSA writes them when the device
    is closed, which a program killed while it played never did."""
    header = 44
    if len(wave) < header or wave[:4] != b"RIFF" or wave[8:16] != b"WAVEfmt " \
            or wave[36:40] != b"data":
        return wave
    return (wave[:4] + struct.pack("<I", len(wave) - 8) + wave[8:40] +
            struct.pack("<I", len(wave) - header) + wave[header:])
