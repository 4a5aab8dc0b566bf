// Test programs that run inside ApiMain.
#include "InProcess.h"

#include "Input.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "X11.h"

#include "End.h"
#include "WindowManager.h"
#include "XClient.h"

int ApiEndCalls = 0;

int ApiEnd() {
    ++ApiEndCalls;
    return 1;
}

// Weak, so that a test program may still bring an ApiMain of its own.
__attribute__((weak)) int ApiMain() {
    RunTestsAndExit();
}

namespace {

// The toolkit's main takes no arguments: read the command line back from the system.
std::vector<std::string> CommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    // Each argument ends in a NUL, so stepping past it yields no empty word at the end. If the
    // last NUL is missing, the rest is taken as one word and the loop stops.
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        words.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return words;
}

} // namespace

void RunTestsAndExit() {
    std::vector<std::string> words = CommandLine();
    std::vector<char*> arguments;
    for (std::string& word : words) {
        // These pointers refer into the strings of words, which must stay unchanged while
        // GoogleTest uses them.
        arguments.push_back(word.data());
    }
    int count = static_cast<int>(arguments.size());
    // The closing null that argv needs is added after the count is taken, so it is not counted as
    // an argument.
    arguments.push_back(nullptr);
    testing::InitGoogleTest(&count, arguments.data());
    const int result = RUN_ALL_TESTS();
    std::cout.flush();
    // Exits from inside ApiMain, so control never returns to the toolkit's startup.
    std::exit(result);
}

void SyncAndPump() {
    XSync(display, XFalse);
    WinManager.CheckEvents();
}

namespace {

// Accepts whatever event is offered, so DispatchQueued takes the queue in order.
XBool AnyEvent(Display*, XEvent*, XPointer) {
    return XTrue;
}

} // namespace

void DispatchQueued() {
    XSync(display, XFalse);
    int result = 1;
    while (WinManager.DispatchNext(AnyEvent, result)) {
    }
    WinManager.CheckTimers();
}

int Ticks = 0;

int CountTick() {
    ++Ticks;
    return 0;
}

void WaitForToolkitClock(uint32_t since, uint32_t milliseconds) {
    WaitUntil([&] { return GetMilliseconds() - since >= milliseconds; },
              static_cast<int>(milliseconds) + 5000);
}

void MapSpareKeys(const XClient& client, const std::vector<const char*>& names) {
    // The server's mapping changes first; refreshing the toolkit's connection earlier could leave
    // it with the old one.
    BindSpareKeys(client, names);
    ReadKeyboardMapping(display);
}
