// Pairs: eight cards lie face down; click two to turn them over. A matching pair stays face
// up; two that differ turn back at the next click. Find all four pairs.
// The card pictures are PNG files in examples/pairs: run the program in that folder.
#include <quillby.h>

#include <string>

SimpleWindow win("Pairs", 13.0, 9.5, Position(2.0, 2.0));

// Loaded from the current folder before the window opens.
Picture back("back.png");
Picture faces[4] = {Picture("sun.png"), Picture("moon.png"), Picture("star.png"),
                    Picture("heart.png")};

const int cardCount = 8;
const int faceOf[cardCount] = {0, 1, 2, 3, 1, 0, 3, 2};
bool faceUp[cardCount] = {};
int firstOpen = -1;  // the first card of the turn, or -1
int secondOpen = -1; // the second card, while a pair that differs is showing
int pairsFound = 0;
int turns = 0;

// Cards are 2.5 cm x 3.5 cm, four to a row, two rows.
Position CornerOf(int card) {
    return Position(0.5 + (card % 4) * 3.0, 0.5 + (card / 4) * 4.0);
}

void DrawCard(int card) {
    Position corner = CornerOf(card);
    win.Erase(corner, 2.5, 3.5);
    const Picture& picture = faceUp[card] ? faces[faceOf[card]] : back;
    win.DrawPicture(picture, corner, corner + Position(2.5, 3.5));
}

void ShowTurns() {
    std::string text = "Turns: " + std::to_string(turns);
    if (pairsFound == 4) {
        text = "All pairs found in " + std::to_string(turns) + " turns!";
    }
    win.RenderText(Position(0.0, 8.5), Position(13.0, 9.5), text + "   ", Black, White);
}

int Click(const Position& where) {
    for (int card = 0; card < cardCount; ++card) {
        Position corner = CornerOf(card);
        bool inside = where.GetXDistance() >= corner.GetXDistance() &&
                      where.GetXDistance() <= corner.GetXDistance() + 2.5 &&
                      where.GetYDistance() >= corner.GetYDistance() &&
                      where.GetYDistance() <= corner.GetYDistance() + 3.5;
        if (!inside || faceUp[card]) {
            continue;
        }
        if (secondOpen != -1) { // the last two did not match: turn them back
            faceUp[firstOpen] = false;
            faceUp[secondOpen] = false;
            DrawCard(firstOpen);
            DrawCard(secondOpen);
            firstOpen = -1;
            secondOpen = -1;
        }
        faceUp[card] = true;
        DrawCard(card);
        if (firstOpen == -1) {
            firstOpen = card;
        } else {
            turns = turns + 1;
            if (faceOf[card] == faceOf[firstOpen]) {
                pairsFound = pairsFound + 1;
                firstOpen = -1;
            } else {
                secondOpen = card;
            }
            ShowTurns();
        }
        return 0;
    }
    return 0;
}

int ApiMain() {
    win.Open();
    if (!back.IsLoaded()) {
        win.RenderText(Position(6.5, 4.0), "The card pictures are missing:", Black, White);
        win.RenderText(Position(6.5, 5.0), "run the program in examples/pairs.", Black, White);
        return 0;
    }
    for (int card = 0; card < cardCount; ++card) {
        DrawCard(card);
    }
    ShowTurns();
    win.SetMouseClickCallback(Click);
    return 0;
}
