// Retained graphics without their pixels and without a server: kinds, colours and corners,
// text placement, and the graphic list with its cursor and its ownership, at 44 pixels a
// centimetre.
#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Backend.h"
#include "ButtonGraphic.h"
#include "EllipseGraphic.h"
#include "GraphicManager.h"
#include "MessageGraphic.h"
#include "Miscellaneous.h"
#include "X11BitmapGraphic.h"

namespace {

// Builds graphics and graphic lists directly and compares what their getters return with expected
// values. Initialisers at namespace scope set the pixel scale and swap the toolkit's terminate
// hook for a counter, so both are in place before a test body runs. The list tests share a fixture
// that owns one list; nodes are handed over with new and the list deletes them. Small helpers
// count termination requests, capture standard output and collect the nodes of a walk.
// Destructions are logged by name in one shared vector, cleared before each list test.
int TerminateCalls = 0;

// Without a server the toolkit's giving up is only counted: what matters here is whether the
// list asks for it.
void CountTermination() {
    ++TerminateCalls;
}

// The comma operator performs the assignment while the constant is initialised and leaves true as
// its value. Expected pixel values below are centimetres times 44, so changing the scale changes
// them.
const bool AtScale44 = (PixelsPerCentimeter = 44.0f, true);
// The hook stays replaced for the whole run. Because the counter returns, toolkit code carries on
// after asking to terminate, and the tests can check what it does next.
const bool Counted = (quillby::Backend.Terminate = CountTermination, true);

// True only for exactly one request during the action: none or two both give false.
template <typename Action> bool Terminates(Action action) {
    const int before = TerminateCalls;
    action();
    return TerminateCalls == before + 1;
}

// GoogleTest allows one capture of stdout at a time, so calls to this must not be nested in each
// other.
template <typename Action> std::string StdoutOf(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

bool Same(const GraphicPosition& actual, int x, int y) {
    return actual.GetXCoordinate() == x && actual.GetYCoordinate() == y;
}

TEST(Graphic, a_graphic_built_from_a_kind_alone_is_white_at_the_origin_and_in_no_list) {
    MessageGraphic message(MessageGraphicType);
    EllipseGraphic ellipse;
    ButtonGraphic button;
    X11BitMapGraphic bitmap;
    const struct {
        GraphicNode& graphic;
        // The kinds are spelt as numbers, so renumbering the constants makes this test fail.
        int kind;
    } cases[] = {{message, 1}, {ellipse, 3}, {button, 5}, {bitmap, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.graphic.GetType(), c.kind);
        EXPECT_EQ(c.graphic.GetColor(), White);
        EXPECT_TRUE(Same(c.graphic.GetUpperLeft(), 0, 0));
        EXPECT_TRUE(Same(c.graphic.GetLowerRight(), 0, 0));
        EXPECT_EQ(c.graphic.GetNext(), nullptr);
    }
    EXPECT_EQ(message.GetMessage(), "");
    EXPECT_TRUE(Same(message.GetLocation(), 0, 0));
    EXPECT_EQ(button.GetMessage(), "");
}

TEST(Graphic, corners_are_converted_coordinate_by_coordinate) {
    const Position upperLeft(0.7f, 1.0f); // 30.8 and 44 pixels
    const Position lowerRight(2.5f, 3.0f);
    EllipseGraphic ellipse(Red, upperLeft, lowerRight, 0);
    MessageGraphic message("Hi", Blue, upperLeft, lowerRight, 0);
    EllipseGraphic moved;
    moved.SetLocationWithConversion(upperLeft, lowerRight);
    // The casts give the three pointers one common type, which the braced list needs for its
    // element type to be deduced.
    for (const Graphic* graphic : {static_cast<Graphic*>(&ellipse), static_cast<Graphic*>(&message),
                                   static_cast<Graphic*>(&moved)}) {
        EXPECT_TRUE(Same(graphic->GetUpperLeft(), 30, 44));
        // 2.5 x 44 = 110 and 3.0 x 44 = 132, both without a remainder; the upper left corner's
        // 30.8 shows the truncation.
        EXPECT_TRUE(Same(graphic->GetLowerRight(), 110, 132));
    }
    EXPECT_EQ(ellipse.GetColor(), Red);
    EXPECT_EQ(message.GetColor(), Blue);
    EXPECT_EQ(message.GetType(), MessageGraphicType);
    EXPECT_EQ(message.GetMessage(), "Hi");
    EXPECT_EQ(message.GetMessageLength(), 2);

    // Negative distances truncate toward zero as well.
    moved.SetLocationWithConversion(Position(-0.51f, -0.7f), LogicalOrigin);
    // -0.51 x 44 = -22.44 and -0.7 x 44 = -30.8; rounding down would give -23 and -31 instead.
    EXPECT_TRUE(Same(moved.GetUpperLeft(), -22, -30));
}

TEST(Graphic, the_setters_store_as_given_without_checking_reordering_or_drawing) {
    // There is no display here: a setter that made a request would crash.
    EllipseGraphic graphic;
    // Corners outside the drawable and in the wrong order stay as they are.
    graphic.SetLocation(GraphicPosition(50, -3), GraphicPosition(-20, -40));
    EXPECT_TRUE(Same(graphic.GetUpperLeft(), 50, -3));
    EXPECT_TRUE(Same(graphic.GetLowerRight(), -20, -40));
    graphic.SetUpperLeft(GraphicPosition(7, 8));
    graphic.SetLowerRight(GraphicPosition(1, 2));
    EXPECT_TRUE(Same(graphic.GetUpperLeft(), 7, 8));
    EXPECT_TRUE(Same(graphic.GetLowerRight(), 1, 2));
    graphic.SetColor(Magenta);
    EXPECT_EQ(graphic.GetColor(), Magenta);
    // A kind that does not match the class is kept too: the code decides what the list sees.
    graphic.SetType(BitmapGraphicType);
    EXPECT_EQ(graphic.GetType(), BitmapGraphicType);
}

TEST(Graphic, a_bitmap_keeps_its_size_unconverted_in_the_lower_right_slot) {
    // Thirty rows of ten pixels, each row padded to two bytes, make 60 bytes.
    char bits[60] = {};
    X11BitMapGraphic bitmap(bits, Cyan, Position(0.5f, 0.5f), GraphicPosition(10, 30), 0);
    EXPECT_EQ(bitmap.GetType(), BitmapGraphicType);
    EXPECT_EQ(bitmap.GetColor(), Cyan);
    EXPECT_TRUE(Same(bitmap.GetUpperLeft(), 22, 22));
    // The size is already in pixels. Were it scaled like the corner, it would read 440 by 1320.
    EXPECT_TRUE(Same(bitmap.GetLowerRight(), 10, 30));
}

TEST(Graphic, a_button_graphic_carries_its_own_kind_and_no_colour_of_its_own) {
    ButtonGraphic button("O K", Position(1.9f, 0.8f), Position(75.0f, 35.0f), 1, 2, 0);
    EXPECT_EQ(button.GetType(), ButtonGraphicType);
    EXPECT_EQ(button.GetColor(), NoColorNeeded);
    EXPECT_EQ(button.GetMessage(), "O K");
    // 1.9 x 44 = 83.6 and 0.8 x 44 = 35.2, each cut to the whole pixel.
    EXPECT_TRUE(Same(button.GetUpperLeft(), 83, 35));
    EXPECT_TRUE(Same(button.GetLowerRight(), 3300, 1540));
}

// x is half the sum of the corners' x less half the width, y half the sum of their y plus half the
// height. In the first row x = (10 + 110) / 2 - 50 / 2 = 35 and y = (20 + 60) / 2 + 15 / 2 = 40 +
// 7 = 47. Each half is truncated by itself before the two are combined.
TEST(TextPlacement, the_text_is_centred_on_the_box_with_its_baseline_half_its_height_below) {
    const struct {
        GraphicPosition upperLeft, lowerRight;
        unsigned int width, height;
        int x, y;
    } cases[] = {
        {{10, 20}, {110, 60}, 50, 15, 35, 47},
        // The corner sums halve toward zero: -5 gives -2, -7 gives -3.
        {{-7, 0}, {2, 0}, 0, 0, -2, 0},
        {{0, -7}, {0, 0}, 0, 0, 0, -3},
        // The size's halves drop their remainder.
        {{0, 0}, {0, 0}, 27, 15, -13, 7},
        // A text wider than its box starts left of it.
        {{0, 0}, {20, 10}, 31, 0, -5, 5},
        // The size is unsigned: its halves are large positive numbers.
        {{0, 0}, {0, 0}, UINT_MAX, UINT_MAX, -INT_MAX, INT_MAX},
        // Corners at the ends of the int range do not overflow their sums.
        {{INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}, 0, 0, INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        MessageGraphic message(MessageGraphicType);
        message.SetLocation(c.upperLeft, c.lowerRight);
        message.SetTextLocation(c.width, c.height);
        // Same yields only a bool, so the size and the computed place are streamed in to identify
        // the failing row.
        EXPECT_TRUE(Same(message.GetLocation(), c.x, c.y))
            << c.width << " x " << c.height << " gave (" << message.GetLocation().GetXCoordinate()
            << ", " << message.GetLocation().GetYCoordinate() << ")";
    }
}

std::vector<std::string> Deleted;

// A graphic of a real kind that notes its own destruction.
template <typename Base> class Tracked : public Base {
public:
    // With no further arguments the base is default-constructed; otherwise they are passed on to
    // its constructor as copies.
    template <typename... Arguments>
    explicit Tracked(std::string name, Arguments... arguments)
        : Base(arguments...), Name(std::move(name)) {}
    // The override compiles only while the base's destructor is virtual, which is what lets a
    // delete through a base pointer reach this line.
    ~Tracked() override { Deleted.push_back(Name); }
    std::string Name;
};

// Uses the list's own cursor and leaves it past the end, so calling this in the middle of another
// walk would lose that walk's place.
std::vector<GraphicNode*> Walk(GraphicManager& list) {
    std::vector<GraphicNode*> nodes;
    for (GraphicNode* node = list.First(); node != nullptr; node = list.Next()) {
        nodes.push_back(node);
    }
    return nodes;
}

// GoogleTest constructs a new fixture for each test, so List starts empty every time and is
// destroyed, with the nodes still in it, after the test body.
class GraphicListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AtScale44);
        // The log is global and outlives the fixture, so names from an earlier test would
        // otherwise remain.
        Deleted.clear();
    }
    // Appends two ellipses and starts a walk on the first.
    std::vector<GraphicNode*> WalkingTwo() {
        // The returned pointers are for comparison only: the list owns the nodes, and the caller
        // must not delete them.
        std::vector<GraphicNode*> nodes = {new EllipseGraphic, new EllipseGraphic};
        for (GraphicNode* node : nodes) {
            List.AppendGraphic(node);
        }
        // More than a check: the call to First is what puts the cursor on the first node.
        EXPECT_EQ(List.First(), nodes[0]);
        return nodes;
    }
    GraphicManager List;
};

TEST_F(GraphicListTest, a_new_list_is_empty) {
    EXPECT_EQ(List.GetListSize(), 0);
    EXPECT_EQ(List.IsEmpty(), 1);
    // Next is asked before any First, so a new list's cursor must already be at the end.
    EXPECT_EQ(List.Next(), nullptr);
    EXPECT_EQ(List.First(), nullptr);
    EXPECT_EQ(List.Next(), nullptr);
    EXPECT_EQ(List.GetFirstMessage(), nullptr);
    EXPECT_EQ(StdoutOf([&] { List.EmptyList(); }), "");
    EXPECT_EQ(List.GetListSize(), 0);
}

TEST_F(GraphicListTest, inserting_puts_a_node_in_front_and_appending_behind) {
    GraphicNode* a = new EllipseGraphic;
    List.InsertGraphic(a);
    EXPECT_EQ(List.IsEmpty(), 0);
    EXPECT_EQ(Walk(List), std::vector<GraphicNode*>({a}));
    GraphicNode* b = new EllipseGraphic;
    GraphicNode* c = new EllipseGraphic;
    List.InsertGraphic(b);
    List.AppendGraphic(c); // the first node inserted was the tail too
    EXPECT_EQ(Walk(List), std::vector<GraphicNode*>({b, a, c}));
    EXPECT_EQ(List.GetListSize(), 3);
    EXPECT_EQ(c->GetNext(), nullptr);

    // A second, empty list is needed to try the opposite order, where the very first node arrives
    // by appending.
    GraphicManager other;
    GraphicNode* d = new EllipseGraphic;
    GraphicNode* e = new EllipseGraphic;
    other.AppendGraphic(d);
    other.InsertGraphic(e); // the first node appended was the head too
    EXPECT_EQ(Walk(other), std::vector<GraphicNode*>({e, d}));
}

TEST_F(GraphicListTest, a_list_built_as_the_alert_builds_it_yields_its_message_corner) {
    // Static storage outlasts the bitmap node, which List deletes only after this function has
    // returned.
    static char bits[60] = {};
    auto* message =
        new MessageGraphic("Hello", White, Position(1.75f, 0.7f), Position(3.0f, 1.0f), 0);
    // The same order of calls as in AlertWindow: the circle is inserted, then the bitmap and the
    // message are appended.
    List.InsertGraphic(new EllipseGraphic(Yellow, Position(0.5f, 0.5f), Position(1.3f, 1.3f), 0));
    List.AppendGraphic(
        new X11BitMapGraphic(bits, Yellow, Position(0.78f, 0.52f), GraphicPosition(10, 30), 0));
    List.AppendGraphic(message);
    std::vector<int> kinds;
    for (GraphicNode* node : Walk(List)) {
        kinds.push_back(node->GetType());
    }
    EXPECT_EQ(kinds, std::vector<int>({EllipseGraphicType, BitmapGraphicType, MessageGraphicType}));
    EXPECT_EQ(List.GetFirstMessage(), message);
    GraphicPosition corner = DeviceOrigin;
    EXPECT_EQ(StdoutOf([&] { corner = List.GetLowerRightOfFirstMessage(); }), "");
    // The message's lower right corner, 3.0 x 44 and 1.0 x 44. The alert reads the x of this
    // corner to work out its box width.
    EXPECT_TRUE(Same(corner, 132, 44));
}

TEST_F(GraphicListTest, a_node_appended_while_the_cursor_is_on_the_last_is_visited_next) {
    const std::vector<GraphicNode*> nodes = WalkingTwo();
    EXPECT_EQ(List.Next(), nodes[1]);
    GraphicNode* c = new EllipseGraphic;
    List.AppendGraphic(c);
    // Next must read the link at the time of the call. A cursor that had fetched its successor in
    // advance would give null here.
    EXPECT_EQ(List.Next(), c);
    EXPECT_EQ(List.Next(), nullptr);
}

TEST_F(GraphicListTest, a_node_inserted_in_front_during_a_walk_is_not_visited_by_it) {
    const std::vector<GraphicNode*> nodes = WalkingTwo();
    GraphicNode* front = new EllipseGraphic;
    List.InsertGraphic(front);
    EXPECT_EQ(List.Next(), nodes[1]);
    EXPECT_EQ(List.Next(), nullptr);
    EXPECT_EQ(List.First(), front);
}

TEST_F(GraphicListTest, after_the_end_next_keeps_returning_null_until_first_starts_again) {
    GraphicNode* a = new EllipseGraphic;
    List.AppendGraphic(a);
    EXPECT_EQ(List.First(), a);
    // Repeated calls show that the cursor neither wraps round to the head nor steps on from null.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(List.Next(), nullptr);
    }
    EXPECT_EQ(List.First(), a);
}

TEST_F(GraphicListTest, a_button_graphic_is_not_a_message) {
    List.AppendGraphic(new ButtonGraphic("O K", LogicalOrigin, LogicalOrigin, 0, 0, 0));
    EXPECT_EQ(List.GetFirstMessage(), nullptr);
    auto* message = new MessageGraphic("M", White, LogicalOrigin, LogicalOrigin, 0);
    List.AppendGraphic(message);
    // With two messages in the list, the next check tells the first from the last.
    List.AppendGraphic(new MessageGraphic("later", White, LogicalOrigin, LogicalOrigin, 0));
    EXPECT_EQ(List.GetFirstMessage(), message);
}

TEST_F(GraphicListTest, the_kind_code_decides_what_counts_as_a_message) {
    GraphicNode* button = new ButtonGraphic;
    GraphicNode* ellipse = new EllipseGraphic;
    List.AppendGraphic(button);
    List.AppendGraphic(ellipse);
    List.AppendGraphic(new MessageGraphic("M", White, LogicalOrigin, LogicalOrigin, 0));
    ellipse->SetType(MessageGraphicType);
    EXPECT_EQ(List.First(), button);
    // The relabelled ellipse stands before the real message, so finding it shows that the search
    // compares kind codes and not classes.
    EXPECT_EQ(List.GetFirstMessage(), ellipse);
    EXPECT_EQ(List.Next(), ellipse); // the search left the cursor where it was
}

TEST_F(GraphicListTest, without_a_message_the_corner_request_reports_terminates_and_gives_0_0) {
    static char bits[2] = {};
    GraphicManager graphicsOnly;
    graphicsOnly.AppendGraphic(new EllipseGraphic(Yellow, LogicalOrigin, Position(1, 1), 0));
    graphicsOnly.AppendGraphic(
        new X11BitMapGraphic(bits, Yellow, LogicalOrigin, GraphicPosition(1, 1), 0));
    // One list is empty and the other holds only kinds that are not messages; both must take the
    // same path.
    for (const GraphicManager* list : {&List, &graphicsOnly}) {
        // Starts at a value the call must overwrite, so that reading 0, 0 afterwards proves it was
        // returned.
        GraphicPosition corner(-1, -1);
        std::string written;
        // The capture sits inside the counted action, so one call supplies both the text and the
        // termination count.
        EXPECT_TRUE(Terminates(
            [&] { written = StdoutOf([&] { corner = list->GetLowerRightOfFirstMessage(); }); }));
        EXPECT_EQ(written, "A request has been made to retrieve information from the first item "
                           "in a GraphicManager when there are no items in the list.\n"
                           "The program is being terminated.\n");
        EXPECT_TRUE(Same(corner, 0, 0));
    }
}

TEST_F(GraphicListTest, emptying_deletes_each_node_once_first_to_last_as_its_own_kind) {
    {
        // The inner scope destroys the list before the last look at the log, so the destructor's
        // deletions are included.
        GraphicManager list;
        list.InsertGraphic(new Tracked<MessageGraphic>("message", MessageGraphicType));
        // Inserted second but placed first, so the expected log follows the order in the list, not
        // the order of creation.
        list.InsertGraphic(new Tracked<EllipseGraphic>("ellipse"));
        list.AppendGraphic(new Tracked<ButtonGraphic>("button"));
        list.AppendGraphic(new Tracked<X11BitMapGraphic>("bitmap"));
        EXPECT_EQ(StdoutOf([&] { list.EmptyList(); }), "");
        EXPECT_EQ(Deleted, std::vector<std::string>({"ellipse", "message", "button", "bitmap"}));
        EXPECT_EQ(list.GetListSize(), 0);
        EXPECT_EQ(list.IsEmpty(), 1);
        EXPECT_EQ(list.First(), nullptr);

        // An emptied list takes nodes again, and its destruction deletes only those.
        list.AppendGraphic(new Tracked<EllipseGraphic>("again"));
        EXPECT_EQ(list.GetListSize(), 1);
    }
    EXPECT_EQ(Deleted,
              std::vector<std::string>({"ellipse", "message", "button", "bitmap", "again"}));

    // No list is involved here: deleting through the root class alone must still run the derived
    // destructor.
    Graphic* graphic = new Tracked<MessageGraphic>("through the root", MessageGraphicType);
    delete graphic;
    EXPECT_EQ(Deleted.back(), "through the root");
}

TEST_F(GraphicListTest, emptying_during_a_walk_ends_the_walk) {
    List.AppendGraphic(new EllipseGraphic);
    List.AppendGraphic(new EllipseGraphic);
    ASSERT_NE(List.First(), nullptr);
    List.EmptyList();
    // The node the cursor stood on is deleted, so emptying has to reset the cursor or this call
    // would read freed memory.
    EXPECT_EQ(List.Next(), nullptr);
}

TEST_F(GraphicListTest, a_null_node_is_reported_and_leaves_the_list_as_it_was) {
    GraphicNode* a = new EllipseGraphic;
    List.AppendGraphic(a);
    const struct {
        // A pointer to member lets one loop run both ways of adding. Null is what new
        // (std::nothrow) yields when memory runs out, as in the alert's calls.
        void (GraphicManager::*add)(GraphicNode*);
        const char* message;
    } cases[] = {
        {&GraphicManager::InsertGraphic, "Unable to allocate memory in function: InsertGraphic\n"},
        {&GraphicManager::AppendGraphic, "Unable to allocate memory in function: GraphicManager\n"},
    };
    for (const auto& c : cases) {
        std::string written;
        EXPECT_TRUE(Terminates([&] { written = StdoutOf([&] { (List.*c.add)(nullptr); }); }));
        EXPECT_EQ(written, c.message);
        EXPECT_EQ(List.GetListSize(), 1);
        // The counted hook returns, so the add function itself must stop short of linking the null
        // node.
        EXPECT_EQ(Walk(List), std::vector<GraphicNode*>({a}));
    }
}

// Checked when compiling: copying by construction and by assignment must both be ruled out, since
// the list deletes the nodes it holds.
static_assert(!std::is_copy_constructible<GraphicManager>::value &&
                  !std::is_copy_assignable<GraphicManager>::value,
              "a copied list would delete its nodes twice");

} // namespace
