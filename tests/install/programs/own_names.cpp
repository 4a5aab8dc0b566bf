// A beginner's own names that are also Xlib's or the toolkit's internal ones: with quillby.h
// alone, none of them collides, when compiling or when linking.
#include <quillby.h>

#include <vector>

SimpleWindow Window("Hello", 10.0, 4.0, Position(2.0, 2.0));
int Font = 1;
float Time = 0.5f;
Position Cursor(1.0f, 1.0f);
int Pixmap = 2;
int GC = 3;
int Colormap = 4;
const char* Display = "screen";
bool Bool = true;
int Status = 0;
bool True = true;
bool False = false;
int None = 0;

const int ButtonWidth = 80;
const int ButtonHeight = 20;
const int AlertWidth = 300;
const int MinimumWindowWidth = 10;
const int FullCircle = 360;
int CopyExtent;
int ButtonFace = 5;
struct WirePoint {
    double Along;
    double Across;
    const char* Label;
};
struct PixelPoint {
    long Column;
};
bool KnownColor = true;
int TextLength(const char* text) {
    int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}
// The same signatures as the toolkit's own helpers.
int GiveUpCalls = 0;
void GiveUp() {
    ++GiveUpCalls;
}
std::vector<WirePoint> ClosedPolygon(const Position* points, int count) {
    std::vector<WirePoint> corners;
    for (int i = 0; i < count; ++i) {
        corners.push_back({points[i].GetXDistance(), points[i].GetYDistance(), "corner"});
    }
    return corners;
}
void WaitForConnection(int) {}
long MaxRequestUnits() {
    return 1;
}
struct QuietHints {
    int Level;
};
void AbsorbErrorsOn(unsigned long) {}

int ApiMain() {
    Status = Window.Open();
    Window.RenderRectangle(Cursor, Position(4.0, 3.0), Blue, True && !False && Bool);
    // The toolkit's polygon, beside the program's own corners of its own WirePoint.
    const std::vector<Position> triangle = {Position(1, 1), Position(3, 1), Position(2, 2)};
    Window.RenderPolygon(triangle, 3, Red, true);
    const std::vector<WirePoint> corners = ClosedPolygon(triangle.data(), 3);
    CopyExtent = static_cast<int>(corners.size());
    WaitForConnection(0);
    const QuietHints quiet = {static_cast<int>(MaxRequestUnits())};
    AbsorbErrorsOn(0);
    GiveUp();
    Terminate();
    const PixelPoint point = {ButtonWidth + ButtonHeight + AlertWidth + MinimumWindowWidth};
    const int sum = Font + Pixmap + GC + Colormap + None + static_cast<int>(Time) +
                    (Display[0] == 's') + TextLength("abc") + FullCircle + ButtonFace +
                    static_cast<int>(point.Column) + (KnownColor ? 1 : 0) + quiet.Level;
    return sum + CopyExtent + GiveUpCalls;
}
