// Playing sounds: each file read and decoded at its first play and kept, the hints on why
// nothing plays, and the calls in the drawing log.
#include "Sound.h"

#include <cmath>
#include <map>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "FileReading.h"
#include "Hints.h"
#include "SoundOutput.h"
#include "Trace.h"
#include "Wait.h"

namespace quillby {

namespace {

// The time the drawing log gives each sound: since the program was loaded.
const uint32_t ProgramStart = GetMonotonicMilliseconds();

uint32_t SinceStart() {
    return GetMonotonicMilliseconds() - ProgramStart;
}

std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The sound calls in the drawing log, each with the time it was made and the sound's number
// (0 when nothing plays; none for all). The caller looks at Tracing() first, so that a
// program without the log builds no line.
void Trace(const char* operation, const std::string& fields, int sound) {
    TraceCall(operation, fields + (sound >= 0 ? ",\"sound\":" + std::to_string(sound) : "") +
                             ",\"time_ms\":" + std::to_string(SinceStart()));
}

// The decoded files, kept while together they hold at most this many bytes; past it the ones
// first read are forgotten (a sound playing keeps its samples until it ends).
constexpr size_t KeptBytes = size_t{256} << 20;

struct KeptSounds {
    std::map<std::string, std::shared_ptr<const DecodedSound>> Sounds;
    std::vector<std::string> Order;
    size_t Bytes = 0;
};

KeptSounds& Kept() {
    static KeptSounds* const kept = new KeptSounds();
    return *kept;
}

size_t BytesOf(const DecodedSound& sound) {
    return sound.Samples.size() * sizeof(int16_t);
}

void Keep(const std::string& fileName, std::shared_ptr<const DecodedSound> sound) {
    KeptSounds& kept = Kept();
    kept.Bytes += BytesOf(*sound);
    kept.Sounds[fileName] = std::move(sound);
    kept.Order.push_back(fileName);
    while (kept.Bytes > KeptBytes && kept.Order.size() > 1) {
        const auto first = kept.Sounds.find(kept.Order.front());
        kept.Bytes -= BytesOf(*first->second);
        kept.Sounds.erase(first);
        kept.Order.erase(kept.Order.begin());
    }
}

// What a file was when it could not be played: it is read again only once it has changed.
struct FileVersion {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    struct timespec Modified;
    bool operator==(const FileVersion& other) const {
        return Device == other.Device && Inode == other.Inode && Size == other.Size &&
               Modified.tv_sec == other.Modified.tv_sec &&
               Modified.tv_nsec == other.Modified.tv_nsec;
    }
};

// The file's version, or none (all zero) when it cannot be looked at.
FileVersion VersionOf(const std::string& fileName) {
    struct stat status;
    if (stat(fileName.c_str(), &status) != 0) {
        return FileVersion{0, 0, 0, {0, 0}};
    }
    return FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// The file's samples, read and decoded at its first play; null, after its one hint, when it
// cannot be played. A file that could not be played is tried again once it has changed.
std::shared_ptr<const DecodedSound> Load(const std::string& fileName) {
    const auto found = Kept().Sounds.find(fileName);
    if (found != Kept().Sounds.end()) {
        return found->second;
    }
    static std::map<std::string, FileVersion> failed;
    const FileVersion version = VersionOf(fileName);
    const auto refused = failed.find(fileName);
    if (refused != failed.end() && refused->second == version) {
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    std::string problem;
    auto sound = std::make_shared<DecodedSound>();
    if (!ReadWholeFile(fileName, "sound", bytes, problem)) {
        HintOnce("PlaySound", fileName, "PlaySound: " + problem + ".");
    } else if (!DecodeSound(bytes.data(), bytes.size(), LongestSoundSeconds, *sound, problem)) {
        HintOnce("PlaySound", fileName, "PlaySound: " + fileName + " " + problem + ".");
    } else {
        failed.erase(fileName);
        Keep(fileName, sound);
        return sound;
    }
    failed[fileName] = version;
    return nullptr;
}

// A volume outside 0 to 1 plays at the nearer end of it (a volume that is not a number, at 1).
float CheckedVolume(const char* operation, float volume) {
    if (volume >= 0 && volume <= 1) {
        return volume;
    }
    HintOnce(operation, "volume",
             std::string(operation) + " was given a volume of " + Number(volume) +
                 ": give a volume from 0 (silent) to 1 (as loud as recorded).");
    return volume < 0 ? 0 : 1;
}

// Starts the voice; 0, after one hint for the program, when there is no sound device.
int Start(const char* operation, Voice voice) {
    static int last = 0;
    voice.Number = ++last;
    const int number = voice.Number;
    std::string problem;
    bool busy = false;
    if (StartVoice(std::move(voice), problem, busy)) {
        return number;
    }
    if (busy) {
        HintOnce("sound", "device",
                 std::string(operation) + ": the sound device is busy, held by another program (" +
                     problem + "), so nothing is played; the program goes on without sound.");
    } else {
        HintOnce("sound", "device",
                 std::string(operation) + ": there is no sound device (" + problem +
                     "), so nothing is played; the program goes on without sound.");
    }
    return 0;
}

} // namespace

} // namespace quillby

using namespace quillby;

int PlaySound(const std::string& fileName, float volume) {
    volume = CheckedVolume("PlaySound", volume);
    const std::shared_ptr<const DecodedSound> sound = Load(fileName);
    const int number = sound != nullptr ? Start("PlaySound", SoundVoice(sound, volume)) : 0;
    if (Tracing()) {
        Trace("sound", ",\"file\":" + TraceText(fileName) + ",\"volume\":" + TraceNumber(volume),
              number);
    }
    return number;
}

int PlayTone(float hertz, float milliseconds, float volume) {
    volume = CheckedVolume("PlayTone", volume);
    int number = 0;
    if (!(hertz >= 1 && hertz <= 20000)) {
        HintOnce("PlayTone", "hertz",
                 "PlayTone was given " + Number(hertz) +
                     " hertz, and plays nothing: give a frequency from 1 to 20000, such as 440 "
                     "(the A above middle C).");
    } else if (!(milliseconds > 0 && milliseconds <= LongestSoundSeconds * 1000)) {
        HintOnce("PlayTone", "milliseconds",
                 "PlayTone was given " + Number(milliseconds) +
                     " milliseconds, and plays nothing: give a length from 1 to 600000 (ten "
                     "minutes), such as 200.");
    } else {
        number = Start("PlayTone", ToneVoice(hertz, milliseconds, volume));
    }
    if (Tracing()) {
        Trace("tone",
              ",\"hertz\":" + TraceNumber(hertz) + ",\"milliseconds\":" +
                  TraceNumber(milliseconds) + ",\"volume\":" + TraceNumber(volume),
              number);
    }
    return number;
}

void StopSound(int sound) {
    if (sound != 0) {
        StopVoice(sound);
    }
    if (Tracing()) {
        Trace("stop sound", "", sound);
    }
}

void StopAllSounds() {
    StopVoice(0);
    if (Tracing()) {
        Trace("stop all sounds", "", -1);
    }
}

bool IsSoundPlaying(int sound) {
    return sound != 0 && VoicePlaying(sound);
}
