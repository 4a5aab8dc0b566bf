// Pictures turned about their centre and flipped: the box the turned picture covers, and the map
// from that box back to the picture's pixels, which the picture unit composites.
#include "Private.h"

#include "WindowManagerState.h"

#include <cmath>

#include "Backend.h"
#include "PictureData.h"
#include "SimpleWindowDrawing.h"
#include "Trace.h"
#include "Wire.h"

namespace {

// The cosine and sine of a clockwise turn by degrees, exact at right angles so that those
// turns move whole pixels.
void Turn(float degrees, double& cosine, double& sine) {
    const double turned = std::fmod(static_cast<double>(degrees), 360.0);
    const double quarters = turned / 90.0;
    if (quarters == std::floor(quarters)) {
        static const int cosines[] = {1, 0, -1, 0};
        const int quarter = (static_cast<int>(quarters) % 4 + 4) % 4;
        cosine = cosines[quarter];
        sine = cosines[(quarter + 3) % 4];
        return;
    }
    const double radians = turned * M_PI / 180.0;
    cosine = std::cos(radians);
    sine = std::sin(radians);
}

// How many whole pixels the turned side covers; a hair's breadth of rounding does not add one.
unsigned int Covered(double extent) {
    return static_cast<unsigned int>(std::min(std::ceil(extent - 1e-6), 32767.0));
}

} // namespace

void WindowState::DrawPictureTurned(const Picture::Pixels& pixels, int centreX, int centreY,
                                    float degrees, bool mirrored, bool upsideDown) {
    const double width = pixels.Image.Width;
    const double height = pixels.Image.Height;
    double cosine = 1;
    double sine = 0;
    Turn(degrees, cosine, sine);
    quillby::PictureTurn turn;
    turn.Width = Covered(std::fabs(width * cosine) + std::fabs(height * sine));
    turn.Height = Covered(std::fabs(width * sine) + std::fabs(height * cosine));
    turn.X = WireCoordinate(static_cast<long long>(centreX) - turn.Width / 2);
    turn.Y = WireCoordinate(static_cast<long long>(centreY) - turn.Height / 2);
    // From a point of the box to the picture: about the box's centre, turned back, flipped,
    // and about the picture's centre. On the screen y grows downwards, so this turns clockwise.
    const double across = mirrored ? -1 : 1;
    const double down = upsideDown ? -1 : 1;
    const double boxX = turn.Width / 2.0;
    const double boxY = turn.Height / 2.0;
    turn.Map[0][0] = across * cosine;
    turn.Map[0][1] = across * sine;
    turn.Map[0][2] = width / 2 - across * (cosine * boxX + sine * boxY);
    turn.Map[1][0] = -down * sine;
    turn.Map[1][1] = down * cosine;
    turn.Map[1][2] = height / 2 - down * (-sine * boxX + cosine * boxY);
    turn.Smooth = sine != 0 && cosine != 0;
    OnWindowAndCopy(turn.X, turn.Y, turn.X + static_cast<int>(turn.Width),
                    turn.Y + static_cast<int>(turn.Height), ColorTable[White], ColorTable[White],
                    [&](Drawable drawable, GC) {
                        Backend.CompositeTurnedPicture(pixels, drawable, BackingPixmap, turn);
                    });
}

void SimpleWindow::DrawPictureRotated(const Picture& picture, const Position& centre,
                                      float degrees) {
    const Position size =
        picture.IsLoaded()
            ? d_to_l(GraphicPosition(picture.Data->Image.Width, picture.Data->Image.Height))
            : Position(0.0f, 0.0f);
    const Position half(size.GetXDistance() / 2, size.GetYDistance() / 2);
    const Traced traced({Data->Title, Data->LogicalWidth, Data->LogicalHeight}, centre - half, size,
                        degrees, false, false);
    Data->HintIfNeverOpened("DrawPictureRotated");
    const bool finite = !HintIfNotFinite("DrawPictureRotated",
                                         {centre.GetXDistance(), centre.GetYDistance(), degrees});
    if (finite && Data->HasLiveWindow() && picture.IsLoaded()) {
        Data->DrawPictureTurned(*picture.Data, l_to_d(centre.GetXDistance()),
                                l_to_d(centre.GetYDistance()), degrees, false, false);
    }
    Data->PumpIfStarting();
}

void SimpleWindow::DrawPictureFlipped(const Picture& picture, const Position& upperLeft,
                                      bool mirrored, bool upsideDown) {
    const Position size =
        picture.IsLoaded()
            ? d_to_l(GraphicPosition(picture.Data->Image.Width, picture.Data->Image.Height))
            : Position(0.0f, 0.0f);
    const Traced traced({Data->Title, Data->LogicalWidth, Data->LogicalHeight}, upperLeft, size,
                        0.0f, mirrored, upsideDown);
    Data->HintIfNeverOpened("DrawPictureFlipped");
    HintIfNotFinite("DrawPictureFlipped", {upperLeft.GetXDistance(), upperLeft.GetYDistance()});
    if (Data->HasLiveWindow() && picture.IsLoaded()) {
        const int width = picture.Data->Image.Width;
        const int height = picture.Data->Image.Height;
        Data->DrawPictureTurned(*picture.Data, l_to_d(upperLeft.GetXDistance()) + width / 2,
                                l_to_d(upperLeft.GetYDistance()) + height / 2, 0.0f, mirrored,
                                upsideDown);
    }
    Data->PumpIfStarting();
}
