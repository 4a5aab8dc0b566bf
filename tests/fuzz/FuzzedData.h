// Values taken one after another from a fuzzer's bytes; zero once the bytes run out.
#ifndef QUILLBY_TESTS_FUZZEDDATA_H
#define QUILLBY_TESTS_FUZZEDDATA_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "position.h"

class FuzzedData {
public:
    FuzzedData(const uint8_t* data, size_t size) : Data(data), Left(size) {}
    bool Empty() const { return Left == 0; }
    template <typename Value> Value Take() {
        Value value{};
        const size_t count = Left < sizeof value ? Left : sizeof value;
        std::memcpy(&value, Data, count);
        Data += count;
        Left -= count;
        return value;
    }
    Position TakePosition() {
        const float x = Take<float>();
        return Position(x, Take<float>());
    }

private:
    const uint8_t* Data;
    size_t Left;
};

#endif
