// The clamps to what X carries on the wire.
#include "Wire.h"

#include <algorithm>
#include <climits>

namespace quillby {

short WireCoordinate(long long pixels) {
    return static_cast<short>(std::clamp(pixels, -32768LL, 32767LL));
}

unsigned short WireSize(long long pixels) {
    return static_cast<unsigned short>(std::clamp(pixels, 0LL, 65535LL));
}

int TextLength(size_t bytes) {
    return static_cast<int>(std::min<size_t>(bytes, INT_MAX));
}

} // namespace quillby
