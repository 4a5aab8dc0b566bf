// A beginner's own names that are also Xlib's: with quillby.h alone, none of them collides.
#include <quillby.h>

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

int ApiMain() {
    Status = Window.Open();
    Window.RenderRectangle(Cursor, Position(4.0, 3.0), Blue, True && !False && Bool);
    Terminate();
    return Font + Pixmap + GC + Colormap + None + static_cast<int>(Time) + (Display[0] == 's');
}
