// A point on the X server, in pixels.
#ifndef QUILLBY_GRAPHICPOSITION_H
#define QUILLBY_GRAPHICPOSITION_H

class GraphicPosition {
public:
    GraphicPosition(int x, int y) : XCoordinate(x), YCoordinate(y) {}
    int GetXCoordinate() const { return XCoordinate; }
    int GetYCoordinate() const { return YCoordinate; }
    void SetXCoordinate(int x) { XCoordinate = x; }
    void SetYCoordinate(int y) { YCoordinate = y; }

private:
    int XCoordinate;
    int YCoordinate;
};

// Coordinate by coordinate; a result beyond an int's range stops at INT_MAX or INT_MIN.
GraphicPosition operator+(const GraphicPosition& left, const GraphicPosition& right);
// Left minus right, coordinate by coordinate, stopping at the int's limits as + does.
GraphicPosition operator-(const GraphicPosition& left, const GraphicPosition& right);
bool operator==(const GraphicPosition& left, const GraphicPosition& right);
bool operator!=(const GraphicPosition& left, const GraphicPosition& right);

#endif
