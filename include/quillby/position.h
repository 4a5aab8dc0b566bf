// A point, or a pair of lengths, in centimetres: what applications place and size things in.
#ifndef QUILLBY_POSITION_H
#define QUILLBY_POSITION_H

class Position {
public:
    Position(float x, float y) : XDistance(x), YDistance(y) {}
    float GetXDistance() const { return XDistance; }
    float GetYDistance() const { return YDistance; }
    void SetXDistance(float x) { XDistance = x; }
    void SetYDistance(float y) { YDistance = y; }

private:
    float XDistance;
    float YDistance;
};

// Componentwise, in single precision.
Position operator+(const Position& left, const Position& right);
// Left minus right, componentwise, in single precision.
Position operator-(const Position& left, const Position& right);
// Exact float comparison with no tolerance; a NaN component makes positions unequal.
bool operator==(const Position& left, const Position& right);
bool operator!=(const Position& left, const Position& right);

#endif
