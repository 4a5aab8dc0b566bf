// A polygon's corners on the wire, for any points and any count up to those given.
#include <vector>

#include "FuzzedData.h"
#include "Miscellaneous.h"
#include "Placement.h"

using namespace quillby;

// Reads a scale, a count and then points until the bytes run out, and passes them to
// ClosedPolygon. For one point or more the result must hold one extra corner, equal to the first,
// or the run is trapped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedData input(data, size);
    PixelsPerCentimeter = static_cast<float>(1 + input.Take<uint8_t>() % 200);
    const int count = input.Take<int16_t>();
    std::vector<Position> points;
    while (!input.Empty()) {
        points.push_back(input.TakePosition());
    }
    // A count of 5 with 2 points becomes 2; a negative count stays negative.
    const int given =
        count < static_cast<int>(points.size()) ? count : static_cast<int>(points.size());
    const std::vector<WirePoint> closed =
        ClosedPolygon(points.empty() ? nullptr : points.data(), given);
    if (given >= 1 &&
        (closed.size() != static_cast<size_t>(given) + 1 || closed.front().X != closed.back().X ||
         closed.front().Y != closed.back().Y)) {
        __builtin_trap();
    }
    return 0;
}
