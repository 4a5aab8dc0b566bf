// What the sound benchmarks share: the sound they start (a 0.2 s beep, written as a 16-bit
// stereo WAV file at 44,100 Hz), and the timing of the starts, 32 at a time with every sound
// stopped between the batches, untimed, so that no start finds every channel taken.
#ifndef QUILLBY_BENCH_BEEP_H
#define QUILLBY_BENCH_BEEP_H

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

constexpr int BeepBatch = 32;

// Writes the beep into a new file in /tmp and returns its name; empty when it cannot.
inline std::string WriteBeep() {
    constexpr uint32_t rate = 44100;
    constexpr uint32_t frames = rate / 5;
    std::vector<int16_t> samples;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 880 * frame / rate));
        samples.insert(samples.end(), {value, value});
    }
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    const auto le32 = [](std::FILE* file, uint32_t value) {
        const unsigned char b[] = {
            static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    char path[] = "/tmp/quillby-beep-XXXXXX";
    const int descriptor = mkstemp(path);
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        return "";
    }
    std::fwrite("RIFF", 1, 4, file);
    le32(file, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    le32(file, 16);
    le32(file, 1 | (2 << 16)); // PCM, two channels
    le32(file, rate);
    le32(file, rate * 4);
    le32(file, 4 | (16 << 16)); // four bytes a frame, 16 bits a sample
    std::fwrite("data", 1, 4, file);
    le32(file, bytes);
    std::fwrite(samples.data(), 1, bytes, file);
    std::fclose(file);
    return path;
}

// Starts sounds for a second, batch by batch, and prints "starts/s N" for the starts alone.
template <typename Start, typename StopAll> void MeasureStarts(Start start, StopAll stopAll) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    Clock::duration starting{};
    long starts = 0;
    while (Clock::now() - begin < std::chrono::seconds(1)) {
        const auto before = Clock::now();
        for (int i = 0; i < BeepBatch; ++i) {
            start();
        }
        starting += Clock::now() - before;
        starts += BeepBatch;
        stopAll();
    }
    std::printf("starts/s %.1f\n", starts / std::chrono::duration<double>(starting).count());
    std::fflush(stdout);
}

#endif
