// The README's first program in FLTK: a window, a blue rectangle with a black edge, a word.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

int main() {
    Fl_Window win(70, 70, 350, 140, "Hello");
    Fl_Box rectangle(35, 35, 105, 70);
    rectangle.box(FL_BORDER_BOX);
    rectangle.color(FL_BLUE);
    Fl_Box text(175, 50, 140, 40, "Hello!");
    win.end();
    win.show();
    return Fl::run();
}
