// A toolkit application driven by the alert tests. QUILLBY_SCENARIO picks what it does;
// what the tests watch for is written to standard output, a line at a time.
#include <cstdlib>
#include <iostream>
#include <string>

#include <quillby.h>

#include "Scenario.h"

#include <X11/Xlib.h>

namespace {

// Opens one window, announces it, then follows at most one branch chosen by the scenario name.
// Most branches raise an alert and print "alert done" once the call that raised it has returned,
// so the order of the output shows when control came back. The modal branch only installs
// callbacks; its alert comes later, from a click handled by AlertOnClick.
SimpleWindow HelloWindow("Hello Quillby", 10.0f, 4.0f, Position(15.0f, 6.0f));
SimpleWindow Other("Other", 6.0f, 4.0f, Position(1.0f, 1.0f));

// A named array because SayLine takes its line as a template argument, which a string literal
// cannot be.
constexpr char TickLine[] = "tick";
int AlertOnClick(const Position&) {
    Say("alert up");
    AlertWindow alert("Clicked", "Alert from a click", SayCallback);
    Say("alert done");
    return 0;
}

} // namespace

int ApiMain() {
    const std::string scenario = Scenario();
    HelloWindow.Open();
    Say("ready");
    if (scenario == "message") {
        HelloWindow.Message("ab");
        Say("alert done");
    } else if (scenario == "callback") {
        AlertWindow alert("With callback", "Press O K", SayCallback);
        Say("alert done");
    } else if (scenario == "long-title") {
        AlertWindow alert("Twenty-two characters!", "ok", nullptr);
        Say("alert done");
    } else if (scenario == "cyrillic-message") {
        AlertWindow alert("Cyrillic", "Привет мир, Привет мир, Привет", nullptr);
        Say("alert done");
    } else if (scenario == "ascii-message") {
        // Has the same 30 characters' layout as the Cyrillic message, but takes 30 bytes where
        // that one takes 54 in UTF-8.
        AlertWindow alert("Ascii", "abcdef ghi, abcdef ghi, abcdef", nullptr);
        Say("alert done");
    } else if (scenario == "latin-title") {
        AlertWindow alert("Ärger über Öl, süß!!!!", "ok", nullptr);
        Say("alert done");
    } else if (scenario == "long-message") {
        AlertWindow alert("Long", std::string(120, 'm'), nullptr);
        Say("alert done");
    } else if (scenario == "copy") {
        SimpleWindow* copy = new SimpleWindow(HelloWindow);
        const int status = copy->GetStatus();
        std::cout << "copy status " << status << " id " << WinManager.GetWindow(copy) << std::endl;
        // The copy's alert shows the copy's own title, which is empty.
        copy->Message("untitled");
        // NextRequest gives the serial number of the connection's next request, so an equal value
        // after the delete means that nothing was sent.
        const unsigned long before = NextRequest(display);
        delete copy;
        if (NextRequest(display) == before) {
            Say("destroying the copy made no request");
        }
    } else if (scenario == "assign") {
        Other.Open();
        HelloWindow = Other;
        Say("assigned");
    } else if (scenario == "modal") {
        Other.Open();
        // Other's tick and refresh lines show whether its callbacks still run while the alert is
        // up.
        Other.SetTimerCallback(SayLine<TickLine>);
        Other.SetRefreshCallback(SayRefresh);
        Other.StartTimer(100);
        HelloWindow.SetMouseClickCallback(AlertOnClick);
    } else if (scenario == "terminate-first") {
        Other.Open();
        Terminate();
        AlertWindow alert("After Terminate", "closing", nullptr);
        Say("alert done");
    }
    return 0;
}

int ApiEnd() {
    Say("ApiEnd");
    return 1;
}
