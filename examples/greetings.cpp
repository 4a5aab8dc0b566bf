// Greetings: hello in nine languages, each name set right-aligned against a line and each
// greeting centred in a box that TextWidth and TextHeight make fit.
#include <quillby.h>

#include <string>

SimpleWindow win("Greetings", 12.5, 11.0, Position(2.0, 2.0));

// The language's name, its right end at x: RenderText centres, so the centre lies half the
// text's width to the left.
void RightAligned(float x, float y, const std::string& text) {
    win.RenderText(Position(x - TextWidth(text) / 2, y), text, Black, White);
}

// The greeting centred on (x, y) in a yellow box a little larger than the text.
void Boxed(float x, float y, const std::string& text) {
    const float margin = 0.2;
    const float halfWidth = TextWidth(text) / 2 + margin;
    const float halfHeight = TextHeight() / 2 + margin;
    win.RenderRectangle(Position(x - halfWidth, y - halfHeight),
                        Position(x + halfWidth, y + halfHeight), Yellow, true);
    win.RenderText(Position(x, y), text, Blue, Yellow);
}

int ApiMain() {
    win.Open();
    const std::string languages[9] = {"English", "Deutsch", "Français", "Español", "Ελληνικά",
                                      "Русский", "中文",    "日本語",   "한국어"};
    const std::string greetings[9] = {"Hello!",        "Grüß Gott!",   "Bonjour, ça va ?",
                                      "¡Hola, señor!", "Γειά σου!",    "Привет, мир!",
                                      "你好！",        "こんにちは！", "안녕하세요!"};
    win.RenderLine(Position(4.3, 0.4), Position(4.3, 10.6), Black, 0.02);
    for (int i = 0; i < 9; i++) {
        const float y = 1.0 + i * 1.1;
        RightAligned(4.0, y, languages[i]);
        Boxed(8.3, y, greetings[i]);
    }
    return 0;
}
