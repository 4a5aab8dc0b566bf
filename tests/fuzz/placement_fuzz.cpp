// Text, alert and button placement and the configure filter's comparison, on any sizes.
#include "FuzzedData.h"
#include "Miscellaneous.h"
#include "Placement.h"

using namespace quillby;

// Feeds the fuzzer's values to the placement functions and ignores what they return, so that a
// fault inside them is what ends a run. The scale is set first, from 1 to 200, and the loop then
// runs until the bytes are used up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedData input(data, size);
    PixelsPerCentimeter = static_cast<float>(1 + input.Take<uint8_t>() % 200);
    while (!input.Empty()) {
        TextStart(input.Take<int32_t>(), input.Take<int32_t>(), input.Take<int32_t>(),
                  input.Take<int32_t>());
        ButtonCorner(input.Take<int>(), input.Take<int>());
        // This width goes on to AlertCorner, so the corner is worked out for a width that
        // AlertBoxWidth can give.
        const int width = AlertBoxWidth(input.Take<int>(), input.Take<int>(), input.Take<int>());
        AlertCorner(width, input.Take<int>(), input.Take<int>());
        const Position place = input.TakePosition();
        const Position extent = input.TakePosition();
        RepeatsGeometry(place.GetXDistance(), place.GetYDistance(), extent.GetXDistance(),
                        extent.GetYDistance(), input.Take<int>(), input.Take<int>(),
                        input.Take<int>(), input.Take<int>());
    }
    return 0;
}
