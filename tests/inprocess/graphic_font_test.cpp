// Message and button graphics on a server without their font: what they report, that they
// give up through Terminate(), and what they still draw. WithoutWindowFont.* runs on a server
// that lacks "9x15", WithoutButtonFont.* on one that lacks "9x15bold".
#include "GraphicTesting.h"

namespace {

// What a graphic writes when its font cannot be loaded.
std::string FontFailure(const std::string& font) {
    return "Unable to load the desired font: " + font +
           "\nIn function: LoadFont\nUnable to allocate memory to a font structure.\n";
}

class WithoutWindowFont : public CanvasTest {};
class WithoutButtonFont : public CanvasTest {};

TEST_F(WithoutWindowFont, a_message_reports_terminates_and_draws_in_the_default_font_unplaced) {
    MessageGraphic message("Hello", Green, Position(0.5f, 0.5f), Position(2.0f, 1.0f), 0);
    message.SetTextLocation(0, 0); // where a previous draw would have left it: (55, 33)
    std::string written;
    EXPECT_TRUE(Terminates([&] { written = StdoutOf([&] { message.Draw(Pixmap.Id); }); }));
    EXPECT_EQ(written, FontFailure("9x15"));
    EXPECT_TRUE(Same(message.GetLocation(), 55, 33));

    // The server's defaults: its own font, foreground 0 and background 1.
    const Image image = Pixmap.Read(Client);
    const Rectangle cells = CellsOf("fixed", "Hello", message.GetLocation());
    const Image text = ReferenceText(Client, "fixed", "Hello", message.GetLocation(), 0, 1);
    EXPECT_GT(cells.width, 0);
    EXPECT_EQ(Mismatches(image,
                         [&](int x, int y) {
                             return Inside(x, y, cells) ? text.At(x, y) : ColorTable[White];
                         }),
              0);
}

TEST_F(WithoutWindowFont, a_message_given_a_drawable_reports_at_construction) {
    std::string written;
    EXPECT_TRUE(Terminates([&] {
        written = StdoutOf([&] {
            MessageGraphic message("Hello", White, LogicalOrigin, Position(1, 1), Pixmap.Id);
            EXPECT_TRUE(Same(message.GetLocation(), 0, 0));
        });
    }));
    EXPECT_EQ(written, FontFailure("9x15"));
}

TEST_F(WithoutWindowFont, a_button_keeps_its_own_font) {
    ButtonGraphic button("O K", OkayUpPosition, Position(75.0f, 35.0f), 1, 2, 0);
    EXPECT_EQ(StdoutOf([&] { button.Draw(Pixmap.Id); }), "");
    EXPECT_TRUE(Same(button.GetLocation(), 28, 24));
}

TEST_F(WithoutButtonFont, a_message_keeps_its_own_font) {
    MessageGraphic message("Hello", Green, Position(0.5f, 0.5f), Position(2.0f, 1.0f), 0);
    EXPECT_EQ(StdoutOf([&] { message.Draw(Pixmap.Id); }), "");
    EXPECT_TRUE(Same(message.GetLocation(), 33, 40));
}

TEST_F(WithoutButtonFont, a_button_reports_terminates_and_draws_its_face_and_bevels_alone) {
    const unsigned long topLeft = ColorTable[Red];
    const unsigned long bottomRight = ColorTable[Blue];
    ButtonGraphic button("O K", OkayUpPosition, Position(75.0f, 35.0f), topLeft, bottomRight, 0);
    std::string written;
    EXPECT_TRUE(Terminates([&] { written = StdoutOf([&] { button.Draw(Pixmap.Id); }); }));
    EXPECT_EQ(written, FontFailure("9x15bold"));
    EXPECT_TRUE(Same(button.GetLocation(), 0, 0));
    EXPECT_TRUE(Same(button.GetUpperLeft(), 83, 35));
    EXPECT_TRUE(Same(button.GetLowerRight(), 3300, 1540));

    const Image image = Pixmap.Read(Client);
    EXPECT_EQ(
        Mismatches(image, [&](int x, int y) { return FacePixel(x, y, topLeft, bottomRight); }), 0);
}

} // namespace
