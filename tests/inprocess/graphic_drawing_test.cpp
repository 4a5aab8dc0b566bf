// Retained graphics drawn into a pixmap and read back: ellipses, bitmaps, button faces and
// messages, and drawing at construction. Runs at 44 pixels a centimetre.
#include <functional>
#include <memory>
#include <vector>

#include "GraphicTesting.h"

namespace {

// An image of 10 × 30 pixels with nothing symmetric about it, so that a mirrored row or a
// wrong padding shows: a diagonal, a left edge and a top bar.
bool MarkIsSet(int column, int row) {
    // The diagonal restarts every ten rows, so it runs down the image three times: row 12, for
    // example, sets columns 0 and 2, and row 0 sets columns 0 to 5.
    return column == row % 10 || column == 0 || (row < 3 && column < 6);
}

// The image in X bitmap layout: two bytes a row, the leftmost pixel in the lowest bit, and
// the six padding bits of each row set, which must play no part.
std::vector<char> PackedMark() {
    std::vector<char> bits(60, 0);
    for (int row = 0; row < 30; ++row) {
        // Bits 10 to 15 are the padding, set from the start. Row 12 becomes 0xFC00 | 1 | 4 =
        // 0xFC05, stored as the bytes 0x05 and 0xFC.
        unsigned int value = 0xFC00u;
        for (int column = 0; column < 10; ++column) {
            value |= MarkIsSet(column, row) ? 1u << column : 0u;
        }
        // The low byte comes first because it holds columns 0 to 7. Columns 8 and 9 share the
        // second byte with the padding.
        bits[static_cast<size_t>(row) * 2] = static_cast<char>(value & 0xFFu);
        bits[static_cast<size_t>(row) * 2 + 1] = static_cast<char>(value >> 8);
    }
    return bits;
}

// Lives at namespace scope so that the pointer from Mark.data() stays valid for each graphic built
// on it. Resizing the vector during a test could leave such a pointer dangling.
std::vector<char> Mark = PackedMark();

// Adds nothing to CanvasTest but a suite name. The tests rely on a pixmap of 100 × 70 pixels that
// is white when a test begins.
class DrawingTest : public CanvasTest {};

TEST_F(DrawingTest, an_ellipse_is_filled_in_its_colour_and_outlined_in_black) {
    for (const color fill : {Yellow, Magenta}) {
        // Wipes the ellipse of the previous round, whose pixels would otherwise upset the bounds
        // and the counts below.
        Pixmap.Fill(ColorTable[White]);
        EllipseGraphic ellipse;
        ellipse.SetLocation(GraphicPosition(10, 10), GraphicPosition(50, 30));
        ellipse.SetColor(fill);
        ellipse.Draw(Pixmap.Id);
        const Image image = Pixmap.Read(Client);

        // The outline spans the box, its far edges included as X draws them.
        const Rectangle outline = image.Bounds(Client.BlackPixelValue());
        EXPECT_EQ(outline.x, 10);
        EXPECT_EQ(outline.y, 10);
        // Columns 10 to 50 inclusive make 41, and rows 10 to 30 make 21: one more than the
        // difference of the corners.
        EXPECT_EQ(outline.width, 41);
        EXPECT_EQ(outline.height, 21);
        const Rectangle inside = image.Bounds(ColorTable[fill]);
        // The fill must stay strictly within the outline on all four sides. The outline ends
        // before column 51 and row 31, so a fill reaching either limit would cover the outline's
        // last column or row.
        EXPECT_GT(inside.x, 10);
        EXPECT_GT(inside.y, 10);
        EXPECT_LT(inside.x + inside.width, 51);
        EXPECT_LT(inside.y + inside.height, 31);
        EXPECT_EQ(image.At(30, 20), ColorTable[fill]);
        EXPECT_EQ(image.At(10, 10), ColorTable[White]); // the box's corner lies outside
        // The three counts add up to all 7000 pixels only if no fourth pixel value appears
        // anywhere. This needs white, black and the fill to be three different values.
        EXPECT_EQ(image.Count(ColorTable[White]) + image.Count(ColorTable[fill]) +
                      image.Count(Client.BlackPixelValue()),
                  100 * 70);
    }
}

TEST_F(DrawingTest, a_bitmap_paints_set_bits_black_and_clear_bits_in_its_colour) {
    // At 44 pixels a centimetre (0.5, 0.5) becomes pixel (22, 22), the corner of the expected
    // area. The GraphicPosition is the size in pixels, not a second corner, and the final 0 keeps
    // the constructor from drawing.
    X11BitMapGraphic bitmap(Mark.data(), Cyan, Position(0.5f, 0.5f), GraphicPosition(10, 30), 0);
    bitmap.Draw(Pixmap.Id);
    const Image image = Pixmap.Read(Client);
    const Rectangle area = {22, 22, 10, 30};
    EXPECT_EQ(Mismatches(image,
                         [&](int x, int y) {
                             // Outside the image's area the ground must be untouched, so neither
                             // the padding bits nor a wrong row length may paint anything there.
                             if (!Inside(x, y, area)) {
                                 return ColorTable[White];
                             }
                             return MarkIsSet(x - area.x, y - area.y) ? Client.BlackPixelValue()
                                                                      : ColorTable[Cyan];
                         }),
              0);
    EXPECT_GT(image.Count(Client.BlackPixelValue()), 0);
    EXPECT_TRUE(Same(bitmap.GetLowerRight(), 10, 30));

    // Over a shape of its own colour only the set bits show.
    Pixmap.Fill(ColorTable[Cyan]);
    bitmap.Draw(Pixmap.Id);
    const Image over = Pixmap.Read(Client);
    // No white is left, so the clear bits were painted in cyan and vanish into the ground. The
    // equal black counts then show that the second draw set as many pixels as the first.
    EXPECT_EQ(over.Count(ColorTable[Cyan]) + over.Count(Client.BlackPixelValue()), 100 * 70);
    EXPECT_EQ(over.Count(Client.BlackPixelValue()), image.Count(Client.BlackPixelValue()));
}

TEST_F(DrawingTest, a_bitmap_asks_for_no_exposure_events) {
    X11BitMapGraphic bitmap(Mark.data(), Cyan, Position(0.5f, 0.5f), GraphicPosition(10, 30), 0);
    // Empties the queue first, so that only events caused by the twenty draws can be counted.
    DiscardToolkitEvents();
    for (int i = 0; i < 20; ++i) {
        bitmap.Draw(Pixmap.Id);
    }
    // Waits until the server has carried out the draws, by which time their events have arrived.
    // XFalse keeps those events in the queue; XTrue would throw them away and the test could not
    // fail.
    XSync(display, XFalse);
    int noExposures = 0;
    // XCheckTypedEvent takes one matching event off the queue at a time and does not block, so the
    // loop ends when none is left.
    for (XEvent event; XCheckTypedEvent(display, NoExpose, &event);) {
        ++noExposures;
    }
    EXPECT_EQ(noExposures, 0);
}

TEST_F(DrawingTest, a_bitmap_without_data_or_size_draws_nothing_and_makes_no_request) {
    X11BitMapGraphic empty;
    // Has a size but no data, where the first bitmap has neither. The two after it have data but a
    // zero width or a negative height.
    X11BitMapGraphic noData;
    noData.SetLowerRight(GraphicPosition(10, 30));
    X11BitMapGraphic noWidth(Mark.data(), Cyan, LogicalOrigin, GraphicPosition(0, 30), 0);
    X11BitMapGraphic negative(Mark.data(), Cyan, LogicalOrigin, GraphicPosition(10, -1), 0);
    for (X11BitMapGraphic* bitmap : {&empty, &noData, &noWidth, &negative}) {
        FlushToolkit();
        // Xlib numbers its requests in sequence, so an unchanged number after Draw proves that
        // nothing was sent, not even a request without visible effect.
        const unsigned long serial = NextRequestSerial();
        bitmap->Draw(Pixmap.Id);
        EXPECT_EQ(NextRequestSerial(), serial);
    }
    EXPECT_EQ(Pixmap.Read(Client).Count(ColorTable[White]), 100 * 70);
}

// Draws a button face into a fresh white pixmap and reads it back.
Image FaceOf(ButtonGraphic& button, const Canvas& canvas, const XClient& client) {
    // Callers draw several buttons into the same pixmap; without this fill the previous button
    // would show wherever the next one does not paint.
    canvas.Fill(ColorTable[White]);
    button.Draw(canvas.Id);
    return canvas.Read(client);
}

TEST_F(DrawingTest, a_button_face_has_its_grey_its_bevels_and_a_black_label) {
    // Red and blue stand in for the usual bevel shades so that each edge can be told from the
    // other and from the grey face.
    const unsigned long topLeft = ColorTable[Red];
    const unsigned long bottomRight = ColorTable[Blue];
    ButtonGraphic button("O K", OkayUpPosition, Position(75.0f, 35.0f), topLeft, bottomRight, 0);
    button.SetColor(Magenta); // a button has no use for its colour
    const Image image = FaceOf(button, Pixmap, Client);

    // Fatal on failure, because the cells and the reference label below are both placed from this
    // location and would agree with a misplaced label.
    ASSERT_TRUE(Same(button.GetLocation(), 28, 24));
    const Rectangle cells = CellsOf(ButtonFont, "O K", button.GetLocation());
    EXPECT_EQ(cells.width, 27);
    EXPECT_EQ(cells.height, 15);
    const Image label = ReferenceText(Client, ButtonFont, "O K", button.GetLocation(),
                                      Client.BlackPixelValue(), ButtonColorTable[0]);
    EXPECT_EQ(Mismatches(image,
                         [&](int x, int y) {
                             // The label's cells are compared with text drawn independently in the
                             // same font, and the remaining pixels with the computed face.
                             // Together they cover the whole pixmap, including the white around
                             // the button.
                             return Inside(x, y, cells) ? label.At(x, y)
                                                        : FacePixel(x, y, topLeft, bottomRight);
                         }),
              0);
    // Without this check a label that left its cells blank would pass if the reference text were
    // blank too.
    EXPECT_GT(image.Count(Client.BlackPixelValue(), cells), 0);
    // The outermost right and bottom bevel lines lie one pixel outside the face.
    EXPECT_EQ(image.At(75, 10), bottomRight);
    EXPECT_EQ(image.At(10, 35), bottomRight);
    EXPECT_EQ(image.At(76, 10), ColorTable[White]);
    EXPECT_EQ(image.At(10, 36), ColorTable[White]);
    EXPECT_EQ(image.At(74, 34), bottomRight);
    // The top-left bevel still covers (3, 3), while (4, 4) is already the grey face.
    EXPECT_EQ(image.At(3, 3), topLeft);
    EXPECT_EQ(image.At(4, 4), ButtonColorTable[0]);
}

TEST_F(DrawingTest, the_label_is_centred_in_the_frame_from_the_origin_to_the_upper_left_corner) {
    // Halves are rounded down. For (83, 35) the middle is (41, 17); the 27 × 15 label then starts
    // at 41 - 13 = 28 with its baseline at 17 + 7 = 24. For (88, 39) the same steps give 44 - 13 =
    // 31 and 19 + 7 = 26.
    const struct {
        GraphicPosition upperLeft, lowerRight;
        int x, y;
    } cases[] = {
        {{83, 35}, {3300, 1540}, 28, 24}, // released, as the push button builds it
        {{83, 35}, {0, 0}, 28, 24},       // whatever the lower-right corner
        {{83, 35}, {-50, 7}, 28, 24},
        {{88, 39}, {3300, 1540}, 31, 26}, // pressed: the frame 0.1 cm further
    };
    for (const auto& c : cases) {
        ButtonGraphic button;
        button.SetMessage("O K");
        button.SetLocation(c.upperLeft, c.lowerRight);
        // The label's location is worked out here, not in SetLocation. The pixmap is not cleared
        // between cases because only positions are checked.
        button.Draw(Pixmap.Id);
        EXPECT_TRUE(Same(button.GetLocation(), c.x, c.y));
        // Drawing must leave both corners as they were given, since placing the label changes only
        // its location.
        EXPECT_TRUE(Same(button.GetUpperLeft(), c.upperLeft.GetXCoordinate(),
                         c.upperLeft.GetYCoordinate()));
        EXPECT_TRUE(Same(button.GetLowerRight(), c.lowerRight.GetXCoordinate(),
                         c.lowerRight.GetYCoordinate()));
    }
}

TEST_F(DrawingTest, buttons_with_exchanged_bevel_pixels_differ_only_in_their_bevels) {
    const unsigned long light = ButtonColorTable[1];
    const unsigned long dark = ButtonColorTable[2];
    ButtonGraphic up("O K", OkayUpPosition, Position(75.0f, 35.0f), light, dark, 0);
    ButtonGraphic down("O K", OkayUpPosition, Position(75.0f, 35.0f), dark, light, 0);
    const Image raised = FaceOf(up, Pixmap, Client);
    const Image sunken = FaceOf(down, Pixmap, Client);
    int wrong = 0;
    int bevel = 0;
    for (int y = 0; y < raised.height; ++y) {
        for (int x = 0; x < raised.width; ++x) {
            // Here 1 and 2 are markers rather than colours: they make FacePixel tell which bevel a
            // pixel belongs to. The bevel total at the end would also expose a grey or white whose
            // pixel value was 1 or 2.
            const unsigned long shade = FacePixel(x, y, 1, 2); // 1: top-left, 2: bottom-right
            if (shade == 1 || shade == 2) {
                ++bevel;
                const bool lit = shade == 1;
                wrong += raised.At(x, y) != (lit ? light : dark) ? 1 : 0;
                wrong += sunken.At(x, y) != (lit ? dark : light) ? 1 : 0;
            } else {
                // Face, label and surroundings are compared only with each other; their actual
                // colours are checked by the test of a single button.
                wrong += raised.At(x, y) != sunken.At(x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(bevel, 420 + 420 - 8); // two L-shaped bevels that share 8 pixels
}

TEST_F(DrawingTest, a_message_draws_black_glyphs_on_cells_of_its_colour_centred_in_its_box) {
    // The box (22, 22)-(88, 44): its middle is (55, 33).
    MessageGraphic message("Hello", Green, Position(0.5f, 0.5f), Position(2.0f, 1.0f), 0);
    message.Draw(Pixmap.Id);
    const Image image = Pixmap.Read(Client);
    // Five characters of 9 pixels make 45, and half of that rounds down to 22, so the text starts
    // at 33. Half the height of 15 rounds down to 7 and puts the baseline at 40.
    EXPECT_TRUE(Same(message.GetLocation(), 55 - 45 / 2, 33 + 15 / 2));
    const Rectangle cells = CellsOf(WindowFont, "Hello", message.GetLocation());
    const Image text = ReferenceText(Client, WindowFont, "Hello", message.GetLocation(),
                                     Client.BlackPixelValue(), ColorTable[Green]);
    EXPECT_EQ(Mismatches(image,
                         [&](int x, int y) {
                             return Inside(x, y, cells) ? text.At(x, y) : ColorTable[White];
                         }),
              0);
    // Both counts guard against a match between two empty pictures.
    EXPECT_GT(image.Count(Client.BlackPixelValue()), 0);
    EXPECT_GT(image.Count(ColorTable[Green]), 0);
}

// The pixmap's picture with the characters drawn by XDrawImageString16 in the named font on a
// white ground, the left end of the baseline at (x, baseline).
Image Reference16(const XClient& client, const char* fontName, const std::u16string& text, int x,
                  int baseline, unsigned long foreground, unsigned long background) {
    // Has the size of the test's pixmap, so that the pixel vectors of the two images can be
    // compared directly.
    Canvas picture(100, 70);
    picture.Fill(ColorTable[White]);
    XFontStruct* font = XLoadQueryFont(display, fontName);
    // ASSERT_NE cannot be used in a function that returns a value. After a failure the plain white
    // picture is returned and the caller's comparison goes on from there.
    EXPECT_NE(font, nullptr) << fontName;
    if (font != nullptr) {
        std::vector<XChar2b> characters;
        for (const char16_t c : text) {
            // XChar2b takes the high byte first: П, U+041F, becomes 0x04 and 0x1F. Each UTF-16
            // unit makes one character, so the text must stay within the Basic Multilingual Plane.
            characters.push_back(
                {static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xFF)});
        }
        GC context = XCreateGC(display, picture.Id, 0, nullptr);
        XSetFont(display, context, font->fid);
        XSetForeground(display, context, foreground);
        XSetBackground(display, context, background);
        XDrawImageString16(display, picture.Id, context, x, baseline, characters.data(),
                           static_cast<int>(characters.size()));
        XFreeGC(display, context);
        XFreeFont(display, font);
    }
    return picture.Read(client);
}

TEST_F(DrawingTest, a_message_beyond_ascii_is_centred_by_its_drawn_width_in_the_iso10646_font) {
    // Six characters in twelve bytes: 54 pixels wide, centred on (55, 33).
    MessageGraphic message("Привет", Green, Position(0.5f, 0.5f), Position(2.0f, 1.0f), 0);
    message.Draw(Pixmap.Id);
    // Counting bytes would give a width of 108 and a start at 55 - 54 = 1 instead of 28.
    EXPECT_TRUE(Same(message.GetLocation(), 55 - 27, 40));
    EXPECT_EQ(Pixmap.Read(Client).pixels,
              Reference16(Client, "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1",
                          u"Привет", 28, 40, Client.BlackPixelValue(), ColorTable[Green])
                  .pixels);
}

TEST_F(DrawingTest, a_button_label_beyond_ascii_is_centred_by_its_drawn_width) {
    ButtonGraphic button;
    button.SetMessage("ÖK");
    button.SetLocation(GraphicPosition(83, 35), GraphicPosition(0, 0));
    button.Draw(Pixmap.Id);
    // Two characters of 9 pixels, not three bytes' 27: 41 - 9.
    EXPECT_TRUE(Same(button.GetLocation(), 32, 24));
    const Image face = Pixmap.Read(Client);
    const Image label =
        Reference16(Client, "-misc-fixed-bold-r-normal--15-140-75-75-c-90-iso10646-1", u"ÖK", 32,
                    24, Client.BlackPixelValue(), ButtonColorTable[0]);
    int wrong = 0;
    // Only the label's cells are compared, because the reference has a white ground where the
    // button has its face. They reach from 12 rows above the baseline to 2 below it, 15 in all,
    // and are two characters wide.
    for (int y = 24 - 12; y < 24 + 3; ++y) {
        for (int x = 32; x < 32 + 18; ++x) {
            wrong += face.At(x, y) != label.At(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DrawingTest, a_new_text_is_placed_and_drawn_only_at_the_next_draw) {
    MessageGraphic message("", Green, Position(0.5f, 0.5f), Position(2.0f, 1.0f), 0);
    message.Draw(Pixmap.Id);
    EXPECT_TRUE(Same(message.GetLocation(), 55, 33 + 7)); // an empty text at the middle
    // An empty text has no cells, so not even its background colour is painted.
    EXPECT_EQ(Pixmap.Read(Client).Count(ColorTable[White]), 100 * 70);

    const unsigned long serial = NextRequestSerial();
    message.SetMessage("Hello");
    // SetMessage only stores the text: it sends no request, and the location stays that of the
    // empty text until Draw centres the new one.
    EXPECT_EQ(NextRequestSerial(), serial);
    EXPECT_EQ(message.GetMessageLength(), 5);
    EXPECT_TRUE(Same(message.GetLocation(), 55, 40));
    message.Draw(Pixmap.Id);
    EXPECT_TRUE(Same(message.GetLocation(), 55 - 22, 40));
    EXPECT_GT(Pixmap.Read(Client).Count(ColorTable[Green]), 0);
}

// Builds a graphic for the given drawable, where 0 means none. Returning the base class lets one
// loop treat all four kinds alike.
TEST_F(DrawingTest, a_graphic_draws_itself_at_construction_only_when_given_a_drawable) {
    using Make = std::function<std::unique_ptr<GraphicNode>(unsigned long)>;
    const Position upperLeft(0.5f, 0.5f);
    const Position lowerRight(2.0f, 1.0f);
    const struct {
        const char* kind;
        Make make;
    } cases[] = {
        {"message",
         [&](unsigned long drawable) {
             return std::make_unique<MessageGraphic>("Hi", Green, upperLeft, lowerRight, drawable);
         }},
        {"button",
         [&](unsigned long drawable) {
             return std::make_unique<ButtonGraphic>("O K", OkayUpPosition, lowerRight,
                                                    ButtonColorTable[1], ButtonColorTable[2],
                                                    drawable);
         }},
        {"ellipse",
         [&](unsigned long drawable) {
             return std::make_unique<EllipseGraphic>(Green, upperLeft, lowerRight, drawable);
         }},
        {"bitmap",
         [&](unsigned long drawable) {
             return std::make_unique<X11BitMapGraphic>(Mark.data(), Green, upperLeft,
                                                       GraphicPosition(10, 30), drawable);
         }},
    };
    for (const auto& c : cases) {
        Pixmap.Fill(ColorTable[White]);
        FlushToolkit();
        const unsigned long serial = NextRequestSerial();
        // The returned graphic is destroyed at once, so the unchanged serial covers its
        // destruction as well as its construction.
        c.make(0);
        EXPECT_EQ(NextRequestSerial(), serial) << c.kind;
        // Draw is not called here, so whatever appears in the pixmap was painted by the
        // constructor.
        c.make(Pixmap.Id);
        const Image image = Pixmap.Read(Client);
        EXPECT_LT(image.Count(ColorTable[White]), 100 * 70) << c.kind;
    }
}

} // namespace
