// Test programs that run inside ApiMain.
#include "InProcess.h"

#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "WindowManager.h"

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
