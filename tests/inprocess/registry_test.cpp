// The window registry, the event filter, the dispatcher and the close protocol, fed with
// events built here or sent by another client. The cases that need 44 pixels a centimetre
// run on a 1280-pixel-wide screen (Scale44.*); the others on 1024 pixels.
#include <poll.h>

#include "InProcess.h"
#include "Toolkit.h"
#include "Wait.h"

namespace {

// Records what the dispatcher hands to the window's event operations.
class RecordingWindow : public SimpleWindow {
public:
    // Four by three centimetres at (1, 1) come to 140 by 105 pixels at (35, 35) when a centimetre
    // is 35 pixels, which is the geometry the configure case below starts from.
    RecordingWindow(const char* title) : SimpleWindow(title, 4.0f, 3.0f, Position(1.0f, 1.0f)) {}
    // The overrides only record the call and return 0. They do not call the base class, so a case
    // reads the deliveries straight from the counters and the list.
    int RefreshEvent() override {
        ++Refreshes;
        return 0;
    }
    int MouseClickEvent(const Position& position) override {
        Clicks.push_back(position);
        return 0;
    }
    int QuitEvent() override {
        ++Quits;
        return 0;
    }
    int Refreshes = 0;
    int Quits = 0;
    std::vector<Position> Clicks;
};

class RegistryTest : public testing::Test {
protected:
    // Queued events and ApiEndCalls outlive a single case, so both are cleared here; the exact
    // counts expected below depend on starting from 0.
    void SetUp() override {
        DiscardToolkitEvents();
        ApiEndCalls = 0;
    }
    void TearDown() override {
        // A case may already have closed either window, directly or through the dispatcher, so the
        // status is checked first. WinManager is shared by the cases, and a window left in it
        // would appear in the next case's listing.
        for (SimpleWindow* window :
             {static_cast<SimpleWindow*>(&A), static_cast<SimpleWindow*>(&B)}) {
            if (window->GetStatus() == WindowOpen) {
                window->Close();
            }
        }
        DiscardToolkitEvents();
    }
    XClient Client;
    RecordingWindow A{"A"};
    RecordingWindow B{"B"};
};

TEST_F(RegistryTest, windows_are_listed_most_recent_first) {
    // Taken before anything is opened, the listing must be the heading alone, which also shows
    // that no earlier case left an entry behind.
    const std::string empty = StdoutOf([] { WinManager.DescribeContents(); });
    EXPECT_EQ(empty, "The windows manager contains the following elements:\n");
    ASSERT_EQ(A.Open(), WindowOpen);
    ASSERT_EQ(B.Open(), WindowOpen);
    const std::string listing = StdoutOf([] { WinManager.DescribeContents(); });
    // B was opened after A, so its identifier comes first; each entry is a line holding a tab and
    // the decimal identifier.
    EXPECT_EQ(listing, "The windows manager contains the following elements:\n\t" +
                           std::to_string(WinManager.GetWindow(&B)) + "\n\t" +
                           std::to_string(WinManager.GetWindow(&A)) + "\n");
}

// GetWindow is overloaded three ways: a window gives its identifier, while an identifier or an
// event gives the window. A failed lookup yields 0 in the first direction and null in the other.
TEST_F(RegistryTest, lookups_find_windows_by_identifier_and_by_event) {
    ASSERT_EQ(A.Open(), WindowOpen);
    const unsigned long id = WinManager.GetWindow(&A);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WinManager.GetWindow(id), &A);
    EXPECT_EQ(WinManager.GetWindow(EventFor(Expose, A)), &A);
    EXPECT_EQ(WinManager.GetWindow(id + 12345), nullptr);
    EXPECT_EQ(WinManager.GetWindow(static_cast<const SimpleWindow*>(nullptr)), 0u);
    EXPECT_EQ(WinManager.GetWindow(&B), 0u); // never opened: identifier 0
}

// The two kinds of bad removal differ: identifier 0 prints a message, while an unknown non-zero
// identifier is refused silently. Both return 0, and the final check shows that none of the calls
// left an entry.
TEST_F(RegistryTest, bad_registrations_are_reported) {
    std::string written = StdoutOf([] { EXPECT_EQ(WinManager.Register(nullptr), 0); });
    EXPECT_EQ(written, "Error: Trying to register a nonexistent window.\n");
    written = StdoutOf([] { EXPECT_EQ(WinManager.Unregister(0), 0); });
    EXPECT_EQ(written, "Window requested to remove doesn't exist\n");
    written = StdoutOf([] { EXPECT_EQ(WinManager.Unregister(424242), 0); });
    EXPECT_EQ(written, "");
    EXPECT_EQ(WinManager.Empty(), 1);
}

TEST_F(RegistryTest, unregistering_keeps_the_other_entries_in_order) {
    ASSERT_EQ(A.Open(), WindowOpen);
    ASSERT_EQ(B.Open(), WindowOpen);
    // The third window makes B the middle entry, so removing it has to join the entries on both
    // sides. It is local to the case, out of TearDown's reach, and is therefore closed at the end.
    RecordingWindow c("C");
    ASSERT_EQ(c.Open(), WindowOpen);
    EXPECT_EQ(WinManager.Unregister(WinManager.GetWindow(&B)), 1);
    const std::string listing = StdoutOf([] { WinManager.DescribeContents(); });
    EXPECT_EQ(listing, "The windows manager contains the following elements:\n\t" +
                           std::to_string(WinManager.GetWindow(&c)) + "\n\t" +
                           std::to_string(WinManager.GetWindow(&A)) + "\n");
    // B still reports its identifier after it has been unregistered, so the inner call gives a
    // real number and the outer one shows that the registry no longer knows it.
    EXPECT_EQ(WinManager.GetWindow(WinManager.GetWindow(&B)), nullptr);
    // B's entry is gone while its status still says open: closing it now fails.
    const std::string written = StdoutOf([&] { EXPECT_EQ(WinManager.CloseAWindow(&B), 2); });
    EXPECT_EQ(written, "A window wasn't closed properly\n");
    // The registry can no longer close B, so its X window is destroyed directly through the
    // identifier that B still holds.
    XDestroyWindow(display, WinManager.GetWindow(&B));
    c.Close();
}

TEST_F(RegistryTest, repeated_configure_notifications_are_dropped) {
    ASSERT_EQ(A.Open(), WindowOpen);
    // These are the position and size A was opened with, so the event brings nothing new and
    // FilterEvent answers 0, meaning drop it.
    XEvent same = ConfigureNotifyFor(A, 35, 35, 140, 105);
    EXPECT_EQ(FilterEvent(&same, &A), 0);
    // Each rectangle differs from A's geometry by one pixel in one field, so a filter that ignored
    // x, y, width or height would fail on exactly one of them.
    const Rectangle changes[] = {
        {36, 35, 140, 105}, {35, 36, 140, 105}, {35, 35, 141, 105}, {35, 35, 140, 104}};
    for (const Rectangle& change : changes) {
        XEvent event = ConfigureNotifyFor(A, change.x, change.y, change.width, change.height);
        EXPECT_EQ(FilterEvent(&event, &A), 1);
    }
}

TEST_F(RegistryTest, only_the_last_exposure_of_a_series_passes) {
    ASSERT_EQ(A.Open(), WindowOpen);
    XEvent event = EventFor(Expose, A);
    // The count says how many exposures are still to follow. Those with 2 and 1 are filtered out
    // and the one with 0 is dispatched, so three events cause a single refresh.
    for (int count : {2, 1, 0}) {
        event.xexpose.count = count;
        if (FilterEvent(&event, &A) == 1) {
            WinManager.DispatchMessage(event, &A);
        }
    }
    EXPECT_EQ(A.Refreshes, 1);
}

TEST_F(RegistryTest, other_events_pass_the_filter_and_mapping_changes_do_not) {
    ASSERT_EQ(A.Open(), WindowOpen);
    XEvent event = EventFor(ButtonRelease, A);
    EXPECT_EQ(FilterEvent(&event, &A), 1);
    event = EventFor(ClientMessage, A);
    EXPECT_EQ(FilterEvent(&event, &A), 1);
    event = EventFor(MappingNotify, A);
    event.xmapping.request = MappingPointer;
    EXPECT_EQ(FilterEvent(&event, &A), 0);
}

// DispatchMessage answers 1 for an event it handled, 2 for one it has no operation for, and 0 once
// the last open window has gone. The order matters: A is destroyed while B is open, and B
// afterwards.
TEST_F(RegistryTest, the_dispatcher_maps_events_to_window_operations) {
    ASSERT_EQ(A.Open(), WindowOpen);
    ASSERT_EQ(B.Open(), WindowOpen);
    XEvent press = EventFor(ButtonPress, A);
    EXPECT_EQ(WinManager.DispatchMessage(press, &A), 1);
    // A press is accepted but delivers no click; the click comes with the release, as the Scale44
    // case below shows.
    EXPECT_TRUE(A.Clicks.empty());
    XEvent expose = EventFor(Expose, A);
    EXPECT_EQ(WinManager.DispatchMessage(expose, &A), 1);
    EXPECT_EQ(A.Refreshes, 1);
    // At 35 pixels a centimetre, 210 by 70 pixels become 6 by 2 centimetres.
    XEvent configure = ConfigureNotifyFor(A, 0, 0, 210, 70);
    EXPECT_EQ(WinManager.DispatchMessage(configure, &A), 1);
    EXPECT_EQ(A.GetWidth(), 6.0f);
    EXPECT_EQ(A.GetHeight(), 2.0f);
    XEvent map = EventFor(MapNotify, A);
    EXPECT_EQ(WinManager.DispatchMessage(map, &A), 2);
    XEvent destroy = EventFor(DestroyNotify, A);
    // The flag marks the event as one sent by a client rather than generated by the server.
    destroy.xany.send_event = XTrue;
    EXPECT_EQ(WinManager.DispatchMessage(destroy, &A), 1);
    EXPECT_EQ(A.Quits, 1);
    EXPECT_EQ(A.GetStatus(), WindowClosed);
    destroy = EventFor(DestroyNotify, B);
    destroy.xany.send_event = XTrue;
    // With A already closed, B is the last window, so the answer changes to 0 and ApiEndCalls
    // rises to 1.
    EXPECT_EQ(WinManager.DispatchMessage(destroy, &B), 0);
    EXPECT_EQ(ApiEndCalls, 1);
}

TEST_F(RegistryTest, closing_a_window_that_is_not_open_still_checks_termination) {
    // A was never opened, yet the call still runs QuitEvent and the termination check. With no
    // window open that check returns 0 and counts an end; asking again counts another, so it is
    // not limited to one.
    EXPECT_EQ(WinManager.CloseAWindow(&A), 0);
    EXPECT_EQ(A.Quits, 1);
    EXPECT_EQ(ApiEndCalls, 1);
    EXPECT_EQ(WinManager.CheckTermination(), 0);
    EXPECT_EQ(ApiEndCalls, 2);
}

// Builds the message with which a window manager asks a window to close: type WM_PROTOCOLS, 32-bit
// data, and the WM_DELETE_WINDOW atom in the first element. The remaining elements stay zero.
XClientMessageEvent CloseRequest(const XClient& client, Window window) {
    XClientMessageEvent message = {};
    message.type = ClientMessage;
    message.window = window;
    message.message_type = client.Intern("WM_PROTOCOLS");
    message.format = 32;
    message.data.l[0] = static_cast<long>(client.Intern("WM_DELETE_WINDOW"));
    return message;
}

TEST_F(RegistryTest, only_a_well_formed_delete_request_is_a_close_request) {
    ASSERT_EQ(A.Open(), WindowOpen);
    const Window window = WinManager.GetWindow(&A);
    const XClientMessageEvent good = CloseRequest(Client, window);
    EXPECT_EQ(IsWMCloseWindow(&good), 1);

    // Each bad message is a copy of the good one with one field changed, so a rejection can be put
    // down to that field. The dispatcher must then answer 2 and leave the window open.
    XClientMessageEvent wrongType = good;
    wrongType.message_type = Client.Intern("WM_DELETE_WINDOW");
    XClientMessageEvent wrongProtocol = good;
    wrongProtocol.data.l[0] = static_cast<long>(Client.Intern("WM_TAKE_FOCUS"));
    XClientMessageEvent format8 = good;
    format8.format = 8;
    XClientMessageEvent format16 = good;
    format16.format = 16;
    for (const XClientMessageEvent& bad : {wrongType, wrongProtocol, format8, format16}) {
        EXPECT_EQ(IsWMCloseWindow(&bad), 0);
        XEvent event = {};
        // XEvent is a union whose type overlays the first member of xclient, so this assignment
        // also sets the type the dispatcher looks at.
        event.xclient = bad;
        EXPECT_EQ(WinManager.DispatchMessage(event, &A), 2);
    }
    EXPECT_EQ(A.Quits, 0);
    EXPECT_EQ(A.GetStatus(), WindowOpen);
}

TEST_F(RegistryTest, a_close_request_from_the_window_manager_closes_the_window) {
    ASSERT_EQ(A.Open(), WindowOpen);
    ASSERT_EQ(B.Open(), WindowOpen);
    XEvent event = {};
    event.xclient = CloseRequest(Client, WinManager.GetWindow(&A));
    EXPECT_EQ(WinManager.DispatchMessage(event, &A), 1);
    EXPECT_EQ(A.Quits, 1);
    EXPECT_EQ(A.GetStatus(), WindowClosed);
    event.xclient = CloseRequest(Client, WinManager.GetWindow(&B));
    EXPECT_EQ(WinManager.DispatchMessage(event, &B), 0);
    EXPECT_EQ(ApiEndCalls, 1);
}

TEST_F(RegistryTest, the_pump_drops_events_of_windows_it_does_not_know) {
    ASSERT_EQ(A.Open(), WindowOpen);
    const Window stranger = Client.Cover({0, 0, 10, 10});
    // The window belongs to the other client. Selecting its structure events on the toolkit's
    // connection makes the server report its destruction there, although the registry has no entry
    // for it.
    XSelectInput(display, stranger, StructureNotifyMask);
    // Requests on two connections have no fixed order between them, so the selection must reach
    // the server before the other client destroys the window; otherwise no event might be sent.
    XSync(display, XFalse);
    Client.DestroyWindow(stranger);
    SyncAndPump();
    XEvent event;
    // Finding nothing shows that the pump took the event off the queue, and the unchanged quit
    // count shows that it was not passed to A.
    EXPECT_FALSE(XCheckTypedEvent(display, DestroyNotify, &event));
    EXPECT_EQ(A.Quits, 0);
}

TEST_F(RegistryTest, send_expose_event_posts_a_synthetic_last_exposure) {
    ASSERT_EQ(A.Open(), WindowOpen);
    const unsigned long window = WinManager.GetWindow(&A);
    SendExposeEvent(window);
    XSync(display, XFalse);
    XEvent event;
    ASSERT_TRUE(XCheckTypedWindowEvent(display, window, Expose, &event));
    EXPECT_TRUE(event.xexpose.send_event);
    EXPECT_EQ(event.xexpose.count, 0);
}

// Sending the toolkit's output can read an event that is already on the socket into the
// library's buffers, out of poll's sight; the wait must still see it and not sleep.
TEST_F(RegistryTest, waiting_wakes_for_an_event_read_while_flushing) {
    ASSERT_EQ(A.Open(), WindowOpen);
    DiscardToolkitEvents();
    XClientMessageEvent message = {};
    message.type = ClientMessage;
    message.window = WinManager.GetWindow(&A);
    message.message_type = Client.Intern("QUILLBY_TEST_MESSAGE");
    message.format = 32;
    XEvent event = {};
    event.xclient = message;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the toolkit.
    XSendEvent(Client.Connection(), message.window, XFalse, NoEventMask, &event);
    Client.Sync();
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    // poll waits until the event has reached the socket but reads nothing, so Xlib's own queue
    // does not have it yet.
    ASSERT_EQ(poll(&connection, 1, 5000), 1);
    // This leaves a request in the output buffer, so that the flush inside the wait has something
    // to send.
    XNoOp(display);
    const uint32_t started = GetMilliseconds();
    WaitForConnection(5000);
    // The limit lies below the 5000 ms timeout, so a wait that slept to its end would exceed it.
    // The subtraction is unsigned and stays right if the clock wraps.
    EXPECT_LT(GetMilliseconds() - started, 4000u) << "slept with the event already read";
    EXPECT_EQ(XQLength(display), 1);
}

TEST(Colours, a_colour_with_neither_name_stops_the_allocation_there) {
    const char* names[4] = {"black", "white", "no-such-colour", "red1"};
    const char* second[4] = {"black", "white", "nor-this-one", "red2"};
    // The 7 marks entries that were not written. The first two are replaced, the failing third
    // keeps its 7, and so does the fourth, although red1 could have been found.
    unsigned long pixels[4] = {7, 7, 7, 7};
    XClient client;
    const std::string written =
        StderrOf([&] { EXPECT_EQ(WinManager.InitializeColors(names, second, pixels, 4), 0); });
    EXPECT_EQ(written, "In function: WindowManager\n"
                       "\tFailed to find a color match for colors: no-such-colour and "
                       "nor-this-one.\n\tClose down any applications that might be using\n"
                       "\tthese colors and try again.\n");
    EXPECT_EQ(pixels[0], client.NamedPixel("black"));
    EXPECT_EQ(pixels[1], client.NamedPixel("white"));
    EXPECT_EQ(pixels[2], 7u);
    EXPECT_EQ(pixels[3], 7u);
}

TEST(Colours, the_second_name_stands_in_for_a_missing_first) {
    // The first pair must fall back on red2. In the second pair both names exist, and magenta1
    // must win over magenta2.
    const char* names[2] = {"no-such-colour", "magenta1"};
    const char* second[2] = {"red2", "magenta2"};
    unsigned long pixels[2] = {0, 0};
    XClient client;
    EXPECT_EQ(WinManager.InitializeColors(names, second, pixels, 2), 1);
    EXPECT_EQ(pixels[0], client.NamedPixel("red2"));
    EXPECT_EQ(pixels[1], client.NamedPixel("magenta1"));
    EXPECT_EQ(ColorTable[Magenta], client.NamedPixel("magenta1"));
}

TEST_F(RegistryTest, Scale44_a_centimetre_is_44_pixels_on_a_1280_pixel_screen) {
    EXPECT_EQ(PixelsPerCentimeter, 44.0f);
    ASSERT_EQ(A.Open(), WindowOpen);
    const Rectangle area = Client.RootGeometry(WindowTitled(Client, "A"));
    EXPECT_EQ(area.x, 44 + 1); // the inner corner, inside the 1-pixel border
    EXPECT_EQ(area.y, 44 + 1);
    EXPECT_EQ(area.width, 4 * 44);
    EXPECT_EQ(area.height, 3 * 44);
}

TEST_F(RegistryTest, Scale44_a_release_reaches_the_window_in_centimetres) {
    ASSERT_EQ(PixelsPerCentimeter, 44.0f);
    ASSERT_EQ(A.Open(), WindowOpen);
    XEvent release = EventFor(ButtonRelease, A);
    // At 44 pixels a centimetre, x = 44 gives 1 and y = 88 gives 2.
    release.xbutton.x = 44;
    release.xbutton.y = 88;
    EXPECT_EQ(WinManager.DispatchMessage(release, &A), 1);
    ASSERT_EQ(A.Clicks.size(), 1u);
    EXPECT_EQ(A.Clicks[0], Position(1.0f, 2.0f));
}

TEST_F(RegistryTest, Scale44_a_geometry_that_does_not_survive_the_round_trip_passes_the_filter) {
    ASSERT_EQ(PixelsPerCentimeter, 44.0f);
    ASSERT_EQ(A.Open(), WindowOpen);
    // A width of 100 pixels is stored as 100 / 44, about 2.2727 cm, and converting it back is cut
    // to 99. The filter then compares 99 with 100 and lets the same event through again. A width
    // of 88 is exactly 2 cm, survives the round trip and is dropped.
    XEvent event = ConfigureNotifyFor(A, 44, 44, 100, 132);
    A.ConfigureEvent(event);
    // 100 pixels are recorded, but come back from centimetres as 99.
    EXPECT_EQ(l_to_d(A.GetWidth()), 99);
    EXPECT_EQ(FilterEvent(&event, &A), 1);
    event.xconfigure.width = 88;
    A.ConfigureEvent(event);
    EXPECT_EQ(FilterEvent(&event, &A), 0);
}

} // namespace
