// The graphic list under any sequence of inserts, appends, walks, searches and emptyings, with
// graphics of every kind at any corners. Nothing is drawn: there is no server.
#include <string>

#include "ButtonGraphic.h"
#include "EllipseGraphic.h"
#include "FuzzedData.h"
#include "GraphicManager.h"
#include "Miscellaneous.h"
#include "MessageGraphic.h"
#include "X11BitmapGraphic.h"

namespace {

// Turns the fuzzer's bytes into operations on one GraphicManager: each turn of the loop takes a
// byte that picks the operation, then whatever bytes that operation needs. AnyGraphic builds the
// graphics to insert or append from the same input. The cursor holds what First or Next last gave,
// null included, until the next emptying.
char Bits[60];

GraphicNode* AnyGraphic(FuzzedData& input) {
    const Position upperLeft = input.TakePosition();
    const Position lowerRight = input.TakePosition();
    const color colour = static_cast<color>(input.Take<uint8_t>() % 8);
    switch (input.Take<uint8_t>() % 5) {
    case 0:
        return new MessageGraphic(std::string(input.Take<uint8_t>(), 'm'), colour, upperLeft,
                                  lowerRight, 0);
    case 1:
        return new EllipseGraphic(colour, upperLeft, lowerRight, 0);
    case 2:
        return new ButtonGraphic("O K", upperLeft, lowerRight, 0, 0, 0);
    case 3:
        // A 10 × 30 bitmap takes two bytes a row, as 10 bits round up to 16, so 60 bytes cover it.
        return new X11BitMapGraphic(Bits, colour, upperLeft, GraphicPosition(10, 30), 0);
    default:
        return new MessageGraphic(static_cast<GraphicType>(input.Take<uint8_t>() % 8));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedData input(data, size);
    // Gives 1 to 200 and so no zero scale: a byte of 199 gives 200, and 200 gives 1 again.
    PixelsPerCentimeter = static_cast<float>(1 + input.Take<uint8_t>() % 200);
    GraphicManager list;
    GraphicNode* cursor = nullptr;
    while (!input.Empty()) {
        switch (input.Take<uint8_t>() % 7) {
        case 0:
            list.InsertGraphic(AnyGraphic(input));
            break;
        case 1:
            list.AppendGraphic(AnyGraphic(input));
            break;
        case 2:
            cursor = list.First();
            break;
        case 3:
            cursor = list.Next();
            break;
        case 4:
            if (cursor != nullptr) {
                cursor->GetLowerRight();
                cursor->GetType();
            }
            list.GetFirstMessage();
            break;
        case 5:
            // The corner is asked for only when the list has a message to measure.
            if (list.GetFirstMessage() != nullptr) {
                list.GetLowerRightOfFirstMessage();
            }
            break;
        default:
            list.EmptyList();
            // Keeps case 4 from using a graphic taken before the emptying.
            cursor = nullptr;
            break;
        }
    }
    return 0;
}
