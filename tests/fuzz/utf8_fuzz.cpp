// UTF-8 decoding of any bytes: never a read past the end, one character or U+FFFD for every
// byte consumed, and what it gives encodes back to the same characters.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Utf8.h"

using namespace quillby;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so that AddressSanitizer sees any read beyond them.
    char* bytes = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    std::copy(data, data + size, bytes);
    bool invalid = false;
    const std::u32string characters = DecodeUtf8(bytes, size, &invalid);
    if (characters.size() > size || (IsAscii(bytes, size) && characters.size() != size)) {
        std::abort();
    }
    const std::string encoded = EncodeUtf8(characters);
    bool again = false;
    if (DecodeUtf8(encoded.data(), encoded.size(), &again) != characters || again) {
        std::abort();
    }
    if (!invalid && encoded != std::string(bytes, size)) {
        std::abort();
    }
    std::free(bytes);
    return 0;
}
