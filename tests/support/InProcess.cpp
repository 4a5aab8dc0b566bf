// Test programs that run inside ApiMain.
#include "InProcess.h"

#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "X11.h"

#include "End.h"
#include "WindowManager.h"

int ApiEndCalls = 0;

int ApiEnd() {
    ++ApiEndCalls;
    return 1;
}

void RunTestsAndExit() {
    testing::InitGoogleTest();
    const int result = RUN_ALL_TESTS();
    std::cout.flush();
    std::exit(result);
}

void SyncAndPump() {
    XSync(display, XFalse);
    WinManager.CheckEvents();
}
