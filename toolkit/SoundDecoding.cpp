// Decoding sound files held in memory with libsndfile into 16-bit stereo at the mixing rate,
// refusing what is not whole, not a sound or too long. Needs no sound device.
#include "SoundData.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "SoundLibraries.h"

namespace quillby {

namespace {

// The bytes as a file that libsndfile reads through its virtual input.
struct MemoryFile {
    const unsigned char* Bytes;
    sf_count_t Size;
    sf_count_t Offset;
};

sf_count_t FileLength(void* data) {
    return static_cast<MemoryFile*>(data)->Size;
}

sf_count_t SeekFile(sf_count_t offset, int whence, void* data) {
    MemoryFile* file = static_cast<MemoryFile*>(data);
    const sf_count_t base = whence == SEEK_CUR ? file->Offset : whence == SEEK_END ? file->Size : 0;
    sf_count_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return -1;
    }
    file->Offset = target < file->Size ? target : file->Size;
    return file->Offset;
}

sf_count_t ReadFile(void* out, sf_count_t count, void* data) {
    MemoryFile* file = static_cast<MemoryFile*>(data);
    const sf_count_t left = file->Size - file->Offset;
    const sf_count_t length = count < 0 ? 0 : count < left ? count : left;
    std::memcpy(out, file->Bytes + file->Offset, static_cast<size_t>(length));
    file->Offset += length;
    return length;
}

sf_count_t WriteFile(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t TellFile(void* data) {
    return static_cast<MemoryFile*>(data)->Offset;
}

uint32_t LittleEndian32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// A WAV file whose data chunk claims more bytes than follow it. libsndfile plays what there
// is and says nothing, so the chunk is read here. 0 and 0xFFFFFFFF are a writer that did
// not know the length, not a cut.
bool WaveCutShort(const unsigned char* bytes, size_t size) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return false;
    }
    for (size_t at = 12; size >= 8 && at <= size - 8;) {
        const uint32_t length = LittleEndian32(bytes + at + 4);
        if (std::memcmp(bytes + at, "data", 4) == 0) {
            return length != 0 && length != 0xFFFFFFFFu && length > size - at - 8;
        }
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    return false;
}

// An Ogg file whose last page is incomplete or does not end the stream: libsndfile plays what
// there is, not knowing how long it should have been.
bool OggCutShort(const unsigned char* bytes, size_t size) {
    if (size < 27 || std::memcmp(bytes, "OggS", 4) != 0) {
        return false;
    }
    size_t page = size - 4;
    while (page > 0 && std::memcmp(bytes + page, "OggS", 4) != 0) {
        --page;
    }
    if (page > size - 27 || page + 27 + bytes[page + 26] > size) {
        return true;
    }
    size_t end = page + 27 + bytes[page + 26];
    for (size_t segment = 0; segment < bytes[page + 26]; ++segment) {
        end += bytes[page + 27 + segment];
    }
    const unsigned char endOfStream = 0x04;
    return end > size || (bytes[page + 5] & endOfStream) == 0;
}

// Turns frames at the file's rate into frames at MixRate, each new frame on the straight line
// between the two it falls between; at MixRate it copies. Exact integer positions, so that a
// long sound does not drift.
class Resampler {
public:
    explicit Resampler(int rate) : Rate(static_cast<uint64_t>(rate)) {}

    void Add(int16_t left, int16_t right, std::vector<int16_t>& out) {
        if (Rate == MixRate) {
            out.push_back(left);
            out.push_back(right);
            return;
        }
        // Each output frame lies at Position / MixRate source frames; emit those up to here.
        const uint64_t here = Index * MixRate;
        for (; Position <= here; Position += Rate) {
            const uint64_t into = Index == 0 ? MixRate : Position - (Index - 1) * MixRate;
            out.push_back(Between(PreviousLeft, left, into));
            out.push_back(Between(PreviousRight, right, into));
        }
        PreviousLeft = left;
        PreviousRight = right;
        ++Index;
    }

private:
    static int16_t Between(int16_t from, int16_t to, uint64_t into) {
        return static_cast<int16_t>(
            from + (static_cast<int64_t>(to - from) * static_cast<int64_t>(into)) / MixRate);
    }

    uint64_t Rate;
    uint64_t Index = 0;
    uint64_t Position = 0;
    int16_t PreviousLeft = 0;
    int16_t PreviousRight = 0;
};

std::string Minutes(double seconds) {
    std::ostringstream text;
    text.precision(3);
    text << seconds / 60;
    return text.str();
}

std::string TooLong(double seconds, double longestSeconds) {
    return (seconds > 0 ? "is " + Minutes(seconds) + " minutes long, more than the "
                        : std::string("is longer than the ")) +
           Minutes(longestSeconds) + " minutes a sound may have";
}

// libsndfile's reason ends with a full stop, which the hint's own sentence has.
std::string Damaged(std::string why) {
    if (!why.empty() && why.back() == '.') {
        why.pop_back();
    }
    return "is a damaged or cut-short sound (libsndfile: " + why + ")";
}

const char* const CutShort = "is cut short: the file ends before its sound does";

// Reads every frame the file holds, left and right (a single channel on both sides, more
// than two from the first two), at MixRate.
bool ReadFrames(const SndfileFunctions& library, SNDFILE* decoder, const SF_INFO& info,
                double longestSeconds, DecodedSound& sound, std::string& problem) {
    if (info.channels < 1 || info.channels > 1024 || info.samplerate < 1 ||
        info.samplerate > 1000000) {
        problem = Damaged("it has " + std::to_string(info.channels) + " channels at " +
                          std::to_string(info.samplerate) + " Hz");
        return false;
    }
    const double rate = info.samplerate;
    const bool lengthKnown = info.frames >= 0 && info.frames != SF_COUNT_MAX;
    if (lengthKnown && static_cast<double>(info.frames) / rate > longestSeconds) {
        problem = TooLong(static_cast<double>(info.frames) / rate, longestSeconds);
        return false;
    }
    const size_t channels = static_cast<size_t>(info.channels);
    constexpr sf_count_t ChunkFrames = 4096;
    std::vector<short> chunk(static_cast<size_t>(ChunkFrames) * channels);
    const size_t mostFrames = static_cast<size_t>(longestSeconds * MixRate) + 1;
    Resampler resampler(info.samplerate);
    sf_count_t framesRead = 0;
    sf_count_t got = 0;
    while ((got = library.ReadFrames(decoder, chunk.data(), ChunkFrames)) > 0) {
        framesRead += got;
        for (size_t frame = 0; frame < static_cast<size_t>(got); ++frame) {
            const short* samples = chunk.data() + frame * channels;
            resampler.Add(samples[0], samples[channels > 1 ? 1 : 0], sound.Samples);
        }
        if (sound.Frames() > mostFrames) {
            problem = TooLong(0, longestSeconds);
            return false;
        }
    }
    if (library.Error(decoder) != SF_ERR_NO_ERROR) {
        problem = Damaged(library.ErrorText(decoder));
        return false;
    }
    if (lengthKnown && framesRead < info.frames) {
        problem = CutShort;
        return false;
    }
    return true;
}

} // namespace

bool DecodeSound(const unsigned char* bytes, size_t size, double longestSeconds,
                 DecodedSound& sound, std::string& problem) {
    sound.Samples.clear();
    if (size == 0) {
        problem = "is empty";
        return false;
    }
    // Looked for before decoding: a cut is told as such, and libsndfile never reads the rest
    // of a broken file.
    if (WaveCutShort(bytes, size) || OggCutShort(bytes, size)) {
        problem = CutShort;
        return false;
    }
    std::string missing;
    const SndfileFunctions* library = Sndfile(missing);
    if (library == nullptr) {
        problem = "cannot be read: " + missing;
        return false;
    }
    MemoryFile file = {bytes, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO input = {FileLength, SeekFile, ReadFile, WriteFile, TellFile};
    SF_INFO info = {};
    SNDFILE* decoder = library->OpenVirtual(&input, SFM_READ, &info, &file);
    if (decoder == nullptr) {
        problem = library->Error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT
                      ? "is not a WAV, OGG, FLAC or MP3 sound"
                      : Damaged(library->ErrorText(nullptr));
        return false;
    }
    bool decoded = ReadFrames(*library, decoder, info, longestSeconds, sound, problem);
    library->Close(decoder);
    if (decoded && sound.Samples.empty()) {
        problem = "holds no sound: it lasts 0 seconds";
        decoded = false;
    }
    if (!decoded) {
        sound.Samples = std::vector<int16_t>();
    }
    return decoded;
}

} // namespace quillby
