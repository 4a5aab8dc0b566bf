// Centimetre and pixel conversions, the wire's clamps and both point types' arithmetic, at any
// scale the toolkit can set, on any values.
#include "FuzzedData.h"
#include "GraphicPosition.h"
#include "Miscellaneous.h"
#include "Wire.h"

using namespace quillby;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedData input(data, size);
    PixelsPerCentimeter = static_cast<float>(1 + input.Take<uint8_t>() % 200);
    while (!input.Empty()) {
        const Position logical = input.TakePosition();
        const GraphicPosition device(input.Take<int>(), input.Take<int>());
        const GraphicPosition converted = l_to_d(logical);
        const Position back = d_to_l(device);
        const GraphicPosition sum = converted + device;
        const GraphicPosition difference = device - converted;
        const Position logicalSum = logical + back;
        const Position logicalDifference = logical - back;
        WireCoordinate(sum.GetXCoordinate());
        WireSize(static_cast<long long>(difference.GetYCoordinate()) * 2);
        TextLength(input.Take<size_t>());
        (void)(logicalSum == logicalDifference);
        (void)(sum != difference);
    }
    return 0;
}
