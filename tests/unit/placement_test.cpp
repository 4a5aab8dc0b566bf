// Placement arithmetic without a server: window text, the alert box and its button, and the
// filter's comparison of a configure notification with a window's geometry.
#include <gtest/gtest.h>

#include "Miscellaneous.h"
#include "Placement.h"

using namespace quillby;

namespace {

// The comma expression sets the global scale while statics are initialised, before any test body
// runs; the bool exists only to carry that assignment. The expected pixel values below that pass
// through d_to_l or ClosedPolygon hold at 44 pixels per centimetre only.
const bool AtScale44 = (PixelsPerCentimeter = 44.0f, true);

// The start is the centre less half the width, and the centre plus half the height: 60 - 50 / 2 =
// 35 and 40 + 15 / 2 = 47. The halves are cut before they are applied, so a text of one pixel
// stays on its centre even at -3.
TEST(Placement, text_starts_half_its_width_left_of_the_centre_with_the_baseline_below) {
    const struct {
        // The fields are 64 bits wide because one case centres the text at 2^40, which an int
        // cannot hold.
        int64_t centreX, centreY, width, height, x, y;
    } cases[] = {
        {60, 40, 50, 15, 35, 47},
        {0, 0, 27, 15, -13, 7}, // halves drop their remainder
        {-3, -3, 1, 1, -3, -3},
        {INT64_C(1) << 40, 0, 2, 2, (INT64_C(1) << 40) - 1, 1},
    };
    for (const auto& c : cases) {
        const PixelPoint start = TextStart(c.centreX, c.centreY, c.width, c.height);
        EXPECT_EQ(start.X, c.x) << c.width;
        EXPECT_EQ(start.Y, c.y) << c.height;
    }
}

// A parent of no size leaves just the fixed offsets, -37 and -17. The corner in the usual box is
// therefore 138 - 37 = 101 and 94 - 17 = 77.
TEST(Placement, the_button_sits_about_centred_at_three_quarters_of_its_parent) {
    EXPECT_EQ(ButtonCorner(AlertWidth, AlertHeight).X, 101);
    EXPECT_EQ(ButtonCorner(AlertWidth, AlertHeight).Y, 77);
    EXPECT_EQ(ButtonCorner(0, 0).X, -37);
    EXPECT_EQ(ButtonCorner(0, 0).Y, -17);
}

// A title of up to 190 pixels keeps the usual 277. Beyond that the title asks for its width plus
// 10 (191 gives 201) and the message for its right edge plus 15 (300 gives 315), the larger
// winning: 300 and 250 give max(310, 265). A box that would pass the screen becomes the screen
// less 20, here 1004.
TEST(Placement, the_alert_box_widens_for_its_title_and_message_within_the_screen) {
    const struct {
        // messageRight is the message's right edge within the box, not its width, so it already
        // includes the space for the icon.
        int title, messageRight, screen, width;
        const char* why;
    } cases[] = {
        {100, 200, 1024, 277, "both fit the usual box"},
        {190, 200, 1024, 277, "a title of 190 pixels still fits"},
        {191, 100, 1024, 201, "a wider title sets the width, even below the usual one"},
        {1024, 200, 1024, 1004, "a title as wide as the screen leaves a margin"},
        {100, 300, 1024, 315, "a wider message sets the width with its margin"},
        {300, 250, 1024, 310, "the title's width wins when the message is narrower"},
        {100, 1009, 1024, 277, "a message exactly as wide as the screen changes nothing"},
        {100, 1010, 1024, 1004, "a message beyond the screen leaves a margin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlertBoxWidth(c.title, c.messageRight, c.screen), c.width) << c.why;
    }
}

TEST(Placement, the_alert_box_is_centred_on_the_screen) {
    const PixelPoint corner = AlertCorner(AlertWidth, 1024, 768);
    // Half the box is taken from half the screen. For a box 277 wide that is 512 - 138 = 374,
    // while halving the difference, (1024 - 277) / 2, would give 373.
    EXPECT_EQ(corner.X, 512 - 138);
    EXPECT_EQ(corner.Y, 384 - 63);
}

// The first four arguments are the stored centimetres and the last four the reported pixels. The
// centimetres are turned back into pixels before comparing, so one pixel off in a single value is
// enough for a mismatch.
TEST(Placement, a_configure_repeats_the_geometry_only_when_every_pixel_matches_after_the_trip) {
    const float one = d_to_l(44);
    const float hundred = d_to_l(100); // comes back as 99 pixels
    EXPECT_TRUE(RepeatsGeometry(one, one, d_to_l(88), d_to_l(132), 44, 44, 88, 132));
    EXPECT_FALSE(RepeatsGeometry(one, one, d_to_l(88), d_to_l(132), 45, 44, 88, 132));
    EXPECT_FALSE(RepeatsGeometry(one, one, d_to_l(88), d_to_l(132), 44, 44, 88, 133));
    EXPECT_FALSE(RepeatsGeometry(one, one, hundred, d_to_l(132), 44, 44, 100, 132));
    EXPECT_TRUE(RepeatsGeometry(one, one, hundred, d_to_l(132), 44, 44, 99, 132));
}

// A copy that is too small grows to the larger of one and a half times its size and the need, then
// is cut to the screen: 351 + 175 = 526, but 800 + 400 is held to 1024. The need of 2147483647
// checks that a huge request is held to the screen too.
TEST(Placement, the_backing_copy_grows_by_half_or_to_the_need_and_never_past_the_screen) {
    const struct {
        int current, needed, screen, size;
    } cases[] = {
        {0, 351, 1024, 351},   // the first copy: what is needed
        {0, 0, 1024, 1},       // never empty
        {0, -40, 1024, 1},     // a window of no size
        {0, 5000, 1024, 1024}, // a window wider than the screen
        {351, 351, 1024, 351}, // reached already
        {351, 100, 1024, 351}, // never shrinks
        {351, 352, 1024, 526}, // half as much again
        {351, 900, 1024, 900}, // or what is needed, if more
        {800, 900, 1024, 1024}, {1024, 40000, 1024, 1024}, {351, 2147483647, 1024, 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CopyExtent(c.current, c.needed, c.screen), c.size)
            << c.current << " " << c.needed;
    }
}

TEST(Placement, a_polygon_is_closed_back_to_its_first_corner_on_the_wire) {
    const Position points[] = {Position(1.0f, 0.5f), Position(1e9f, -1e9f), Position(-0.5f, 2.0f)};
    const std::vector<WirePoint> closed = ClosedPolygon(points, 3);
    // This must be an ASSERT: the loop below indexes expected by closed.size(), so a longer result
    // would read past its four rows.
    ASSERT_EQ(closed.size(), 4u);
    // Coordinates are scaled by 44 and then held to the 16-bit range, so 1e9 becomes 32767 and
    // -1e9 becomes -32768 instead of wrapping. The last row repeats the first corner.
    const short expected[][2] = {{44, 22}, {32767, -32768}, {-22, 88}, {44, 22}};
    for (size_t i = 0; i < closed.size(); ++i) {
        EXPECT_EQ(closed[i].X, expected[i][0]) << i;
        EXPECT_EQ(closed[i].Y, expected[i][1]) << i;
    }
    // With no points there is no first corner to repeat, so the result is empty, not a single
    // closing point. A null array counts as no points whatever the count says.
    EXPECT_TRUE(ClosedPolygon(points, 0).empty());
    EXPECT_TRUE(ClosedPolygon(nullptr, 3).empty());
}

} // namespace
