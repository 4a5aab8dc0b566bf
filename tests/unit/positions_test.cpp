// Points, their arithmetic and the centimetre/pixel conversions, without a display.
#include <cmath>
#include <climits>
#include <limits>

#include <gtest/gtest.h>

#include "GraphicPosition.h"
#include "Miscellaneous.h"
#include "position.h"

namespace {

// The window manager sets the scale from the screen; here it is that of a 1280-pixel screen.
const bool AtScale44 = (PixelsPerCentimeter = 44.0f, true);

// A length and the pixels it must give at 44 pixels per centimetre. The lengths are not negative,
// since the test also runs each row with its sign turned.
struct LogicalToDevice {
    float centimetres;
    int pixels;
};

class ConversionAt44 : public testing::TestWithParam<LogicalToDevice> {};

// 0.7f times 44 is just under 30.8 and gives 30; 0.51f gives 22.44 and so 22. Nothing is rounded
// to the nearest pixel.
TEST_P(ConversionAt44, l_to_d_truncates_the_exact_product_toward_zero) {
    EXPECT_EQ(l_to_d(GetParam().centimetres), GetParam().pixels);
    // The negated length tells truncation from rounding down: -22.44 must become -22, where a
    // floor would give -23.
    EXPECT_EQ(l_to_d(-GetParam().centimetres), -GetParam().pixels);
}

// Without this list the parameterised test above has no values and its body would not run.
INSTANTIATE_TEST_SUITE_P(WorkedValues, ConversionAt44,
                         testing::Values(LogicalToDevice{2.5f, 110}, LogicalToDevice{0.7f, 30},
                                         LogicalToDevice{0.1f, 4}, LogicalToDevice{0.51f, 22},
                                         LogicalToDevice{1.0f, 44}, LogicalToDevice{0.0f, 0},
                                         LogicalToDevice{0.02f, 0}));

// EXPECT_EQ compares floats exactly, with no tolerance, so a quotient worked out in another
// precision or order may fail here.
TEST(Conversion, d_to_l_is_the_single_precision_quotient) {
    EXPECT_EQ(d_to_l(44), 1.0f);
    EXPECT_EQ(d_to_l(10), 0.227272734f);
    EXPECT_EQ(d_to_l(7), 0.159090906f);
    EXPECT_EQ(d_to_l(-44), -1.0f);
}

TEST(Conversion, the_conversions_are_not_inverses) {
    // The quotient lies just below the true value and the exact product is truncated; a
    // version that rounded the product to float first would give 7 and 100.
    EXPECT_EQ(l_to_d(d_to_l(7)), 6);
    // Whether a pixel count survives the round trip depends on which way its quotient was rounded.
    // 100 / 44 rounds down, so the product is just below 100 and is cut to 99; 10 / 44 rounds up
    // to 0.227272734, so 10 survives; 44 / 44 is exactly 1.
    EXPECT_EQ(l_to_d(d_to_l(100)), 99);
    EXPECT_EQ(l_to_d(d_to_l(10)), 10);
    EXPECT_EQ(l_to_d(d_to_l(44)), 44);
}

TEST(Conversion, points_are_converted_coordinate_by_coordinate) {
    // The two coordinates differ in size and sign, so swapping them, or converting one of them
    // twice, would show.
    const GraphicPosition device = l_to_d(Position(0.7f, -0.51f));
    EXPECT_EQ(device.GetXCoordinate(), 30);
    EXPECT_EQ(device.GetYCoordinate(), -22);
    const Position logical = d_to_l(GraphicPosition(44, 10));
    EXPECT_EQ(logical.GetXDistance(), 1.0f);
    EXPECT_EQ(logical.GetYDistance(), 0.227272734f);
}

// Casting a float beyond int's range, or a NaN, to int is undefined in C++, so the limits have to
// be applied before the cast. NaN compares false with both limits and needs a case of its own.
TEST(Conversion, products_beyond_int_are_clamped_and_nan_gives_zero) {
    EXPECT_EQ(l_to_d(1e30f), INT_MAX);
    EXPECT_EQ(l_to_d(-1e30f), INT_MIN);
    EXPECT_EQ(l_to_d(std::numeric_limits<float>::infinity()), INT_MAX);
    EXPECT_EQ(l_to_d(std::numeric_limits<float>::quiet_NaN()), 0);
}

// In single precision 0.1f + 0.2f rounds to exactly 0.3f, while 1.1f + 2.2f lands one step above
// 3.3f. Holding the sum in double would break the first expectation, and comparing with a
// tolerance would break the other two.
TEST(PositionArithmetic, sums_are_single_precision_and_equality_is_exact) {
    EXPECT_TRUE(Position(0.1f, 0) + Position(0.2f, 0) == Position(0.3f, 0));
    EXPECT_FALSE(Position(1.1f, 0) + Position(2.2f, 0) == Position(3.3f, 0));
    EXPECT_TRUE(Position(1.1f, 0) + Position(2.2f, 0) != Position(3.3f, 0));
}

// One result is positive and one negative (5 - 2 = 3, 7 - 10 = -3), so exchanged operands would
// fail in both coordinates.
TEST(PositionArithmetic, difference_is_left_minus_right) {
    const Position logical = Position(5, 7) - Position(2, 10);
    EXPECT_EQ(logical.GetXDistance(), 3.0f);
    EXPECT_EQ(logical.GetYDistance(), -3.0f);
    const GraphicPosition device = GraphicPosition(5, 7) - GraphicPosition(2, 10);
    EXPECT_EQ(device.GetXCoordinate(), 3);
    EXPECT_EQ(device.GetYCoordinate(), -3);
    const GraphicPosition sum = GraphicPosition(5, 7) + GraphicPosition(2, -10);
    EXPECT_EQ(sum.GetXCoordinate(), 7);
    EXPECT_EQ(sum.GetYCoordinate(), -3);
}

// NaN differs even from itself, so a position holding one is unequal to an identical position, and
// both operators must agree on that.
TEST(PositionArithmetic, nan_makes_positions_unequal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Position(nan, 0) == Position(nan, 0));
    EXPECT_TRUE(Position(nan, 0) != Position(nan, 0));
    EXPECT_TRUE(Position(1, 2) != Position(1, 3));
}

TEST(PositionArithmetic, pixel_points_compare_both_coordinates) {
    EXPECT_TRUE(GraphicPosition(1, 2) == GraphicPosition(1, 2));
    // These two pairs differ in one coordinate each, so a comparison that looked at X alone or Y
    // alone would fail one of them.
    EXPECT_TRUE(GraphicPosition(1, 2) != GraphicPosition(2, 2));
    EXPECT_TRUE(GraphicPosition(1, 2) != GraphicPosition(1, 3));
    EXPECT_FALSE(GraphicPosition(1, 2) != GraphicPosition(1, 2));
}

// Two operands with their expected left + right and left - right, each held to int's range.
struct ExtremeSum {
    int left;
    int right;
    int sum;
    int difference;
};

// Signed overflow is undefined in C++, so the limit must be found without overflowing an int.
// INT_MAX + 1 stays INT_MAX and INT_MIN - INT_MAX stays INT_MIN, but INT_MIN + INT_MAX fits and
// must give a plain -1.
TEST(PositionArithmetic, pixel_sums_and_differences_stop_at_the_ints_limits) {
    const ExtremeSum cases[] = {
        {INT_MAX, 1, INT_MAX, INT_MAX - 1},
        {INT_MAX, INT_MAX, INT_MAX, 0},
        {INT_MIN, -1, INT_MIN, INT_MIN + 1},
        {INT_MIN, INT_MIN, INT_MIN, 0},
        {INT_MIN, INT_MAX, -1, INT_MIN},
        {INT_MAX, INT_MIN, -1, INT_MAX},
        {-5, 3, -2, -8},
    };
    for (const ExtremeSum& c : cases) {
        // Sums are checked in X and differences in Y, with zeros in the other coordinate.
        const GraphicPosition sum = GraphicPosition(c.left, 0) + GraphicPosition(c.right, 0);
        const GraphicPosition difference = GraphicPosition(0, c.left) - GraphicPosition(0, c.right);
        EXPECT_EQ(sum.GetXCoordinate(), c.sum) << c.left << " + " << c.right;
        EXPECT_EQ(difference.GetYCoordinate(), c.difference) << c.left << " - " << c.right;
    }
}

// -1.5 and 2.25 are exact in binary, so exact equality is a fair check. As it covers both
// coordinates, each line also shows that the other one was left alone.
TEST(PositionArithmetic, a_setter_changes_its_own_coordinate_exactly_and_leaves_the_other) {
    Position logical(1, 2);
    logical.SetXDistance(-1.5f);
    EXPECT_TRUE(logical == Position(-1.5f, 2));
    logical.SetYDistance(2.25f);
    EXPECT_TRUE(logical == Position(-1.5f, 2.25f));
    GraphicPosition device(5, 6);
    device.SetXCoordinate(-3);
    EXPECT_TRUE(device == GraphicPosition(-3, 6));
    device.SetYCoordinate(4);
    EXPECT_TRUE(device == GraphicPosition(-3, 4));
}

} // namespace
