// The greeting: one window with one line of text in it.
#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));

int ApiMain() {
    HelloWindow.Open();
    return 0;
}
