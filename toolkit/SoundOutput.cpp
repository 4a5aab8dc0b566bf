// The thread that mixes the sounds playing and writes them to ALSA's default device. The
// program's thread only adds and removes voices under the lock, which is never held while
// the device is written to, so a callback never waits for the device.
#include "SoundOutput.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <signal.h>

#include "SoundLibraries.h"
#include "Wait.h"

namespace quillby {

namespace {

using Clock = std::chrono::steady_clock;

// Mixed a period at a time; the device holds at most the latency ahead of what is heard, which
// is how late a sound may start or stop.
constexpr size_t PeriodFrames = 512;
constexpr unsigned int LatencyMicroseconds = 60000;
// Silence written after the last sound before the stream stops, so that the device plays the
// sound out; then the thread sleeps until the next sound.
constexpr size_t TailFrames = MixRate / 4;
constexpr uint32_t RetryMilliseconds = 1000;

struct Output {
    std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Finished;
    std::vector<Voice> Voices;
    const AlsaFunctions* Library = nullptr;
    snd_pcm_t* Device = nullptr;
    std::thread Thread;
    bool Stopping = false;
    bool Ended = false;
    // The last failure to open the device, and when it was.
    bool Failed = false;
    bool FailedBusy = false;
    uint32_t FailedAt = 0;
    std::string FailedWhy;
};

// Never destroyed: the thread may still hold it while the program's statics are destroyed.
Output& TheOutput() {
    static Output* const output = new Output();
    return *output;
}

// Keeps the stream at most the latency ahead of the clock, so that a device that takes
// samples as fast as they come (ALSA's null and file plugins) plays them in time, as a sound
// card does. Behind the clock, as a card's own clock may be, it starts counting again.
class Pace {
public:
    void Restart() {
        Start = Clock::now();
        Frames = 0;
    }
    void After(size_t frames) {
        Frames += frames;
        const auto written = std::chrono::microseconds(Frames * 1000000 / MixRate);
        const auto played = Clock::now() - Start;
        if (written < played) {
            Start = Clock::now() - written;
        } else if (written - played > std::chrono::microseconds(LatencyMicroseconds)) {
            std::this_thread::sleep_for(written - played -
                                        std::chrono::microseconds(LatencyMicroseconds));
        }
    }

private:
    Clock::time_point Start;
    uint64_t Frames = 0;
};

// Writes the whole period; false when the device failed for good.
bool WritePeriod(const AlsaFunctions& alsa, snd_pcm_t* device, const int16_t* samples) {
    size_t done = 0;
    while (done < PeriodFrames) {
        snd_pcm_sframes_t written =
            alsa.Write(device, samples + done * MixChannels, PeriodFrames - done);
        if (written < 0) {
            // An underrun, a suspend or a signal: the device starts again.
            written = alsa.Recover(device, static_cast<int>(written), 1);
            if (written < 0) {
                return false;
            }
            continue;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void Feed(Output& output) {
    const AlsaFunctions& alsa = *output.Library;
    std::vector<int16_t> period(PeriodFrames * MixChannels);
    Pace pace;
    pace.Restart();
    size_t silent = 0;
    bool streaming = true;
    bool failed = false;
    std::unique_lock<std::mutex> lock(output.Lock);
    while (!output.Stopping) {
        if (output.Voices.empty() && silent >= TailFrames) {
            if (streaming) {
                lock.unlock();
                alsa.Drop(output.Device);
                lock.lock();
                streaming = false;
            }
            output.Wake.wait(lock, [&] { return output.Stopping || !output.Voices.empty(); });
            continue;
        }
        silent = output.Voices.empty() ? silent + PeriodFrames : 0;
        MixVoices(output.Voices, period.data(), PeriodFrames);
        lock.unlock();
        if (!streaming) {
            alsa.Prepare(output.Device);
            pace.Restart();
            streaming = true;
        }
        failed = !WritePeriod(alsa, output.Device, period.data());
        pace.After(PeriodFrames);
        lock.lock();
        if (failed) {
            // The device is gone (unplugged, its server ended): the next sound opens it again.
            output.Voices.clear();
            alsa.Close(output.Device);
            output.Device = nullptr;
            break;
        }
    }
    output.Ended = true;
    output.Finished.notify_all();
}

// At exit: the thread stops within a period, or, if the device holds it longer, is left.
void StopOutput() {
    Output& output = TheOutput();
    if (!output.Thread.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> lock(output.Lock);
    output.Stopping = true;
    output.Wake.notify_all();
    const bool ended =
        output.Finished.wait_for(lock, std::chrono::seconds(1), [&] { return output.Ended; });
    lock.unlock();
    if (!ended) {
        output.Thread.detach();
        return;
    }
    output.Thread.join();
    if (output.Device != nullptr) {
        output.Library->Close(output.Device);
        output.Device = nullptr;
    }
}

// Opens the device for 16-bit stereo at the mixing rate; ALSA converts to what it takes. Not
// blocking while it opens, so that a device another program holds answers at once.
snd_pcm_t* OpenDevice(const AlsaFunctions& alsa, std::string& problem, bool& busy) {
    snd_pcm_t* device = nullptr;
    int error = alsa.Open(&device, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error >= 0) {
        error = alsa.NonBlocking(device, 0);
    }
    if (error >= 0) {
        error = alsa.SetParameters(device, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                   MixChannels, MixRate, 1, LatencyMicroseconds);
    }
    if (error < 0) {
        if (device != nullptr) {
            alsa.Close(device);
        }
        busy = error == -EBUSY;
        problem = std::string("ALSA's \"default\" device: ") + alsa.ErrorText(error);
        return nullptr;
    }
    return device;
}

// The thread takes no signal: they stay the program's, as they were before it played.
void StartThread(Output& output) {
    sigset_t all;
    sigset_t kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    output.Thread = std::thread(Feed, std::ref(output));
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

bool Opened(Output& output, std::string& problem, bool& busy) {
    if (output.Thread.joinable()) {
        std::unique_lock<std::mutex> lock(output.Lock);
        if (!output.Ended) {
            return true;
        }
        lock.unlock();
        output.Thread.join();
        output.Ended = false;
    }
    if (output.Failed && GetMonotonicMilliseconds() - output.FailedAt < RetryMilliseconds) {
        problem = output.FailedWhy;
        busy = output.FailedBusy;
        return false;
    }
    busy = false;
    output.Library = Alsa(problem);
    output.Device =
        output.Library != nullptr ? OpenDevice(*output.Library, problem, busy) : nullptr;
    output.Failed = output.Device == nullptr;
    if (output.Failed) {
        output.FailedAt = GetMonotonicMilliseconds();
        output.FailedWhy = problem;
        output.FailedBusy = busy;
        return false;
    }
    static const bool stopsAtExit = std::atexit(StopOutput) == 0;
    (void)stopsAtExit;
    StartThread(output);
    return true;
}

} // namespace

bool StartVoice(Voice voice, std::string& problem, bool& busy) {
    Output& output = TheOutput();
    if (!Opened(output, problem, busy)) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(output.Lock);
        if (output.Voices.size() >= MostVoices) {
            output.Voices.erase(output.Voices.begin());
        }
        output.Voices.push_back(std::move(voice));
    }
    output.Wake.notify_one();
    return true;
}

void StopVoice(int number) {
    Output& output = TheOutput();
    const std::lock_guard<std::mutex> lock(output.Lock);
    for (auto voice = output.Voices.begin(); voice != output.Voices.end();) {
        voice = number == 0 || voice->Number == number ? output.Voices.erase(voice) : voice + 1;
    }
}

bool VoicePlaying(int number) {
    Output& output = TheOutput();
    const std::lock_guard<std::mutex> lock(output.Lock);
    for (const Voice& voice : output.Voices) {
        if (voice.Number == number) {
            return true;
        }
    }
    return false;
}

} // namespace quillby
