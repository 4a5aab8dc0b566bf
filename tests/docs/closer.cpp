// Closes every titled top-level window that appears, alerts included, as a window manager's
// close button would, until it is stopped or its time runs out. Usage: closer [SECONDS]
#include <cstdlib>

#include "XClient.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    XClient client;
    // Let each program draw before it is asked to close.
    for (int round = 0; round < seconds * 4; ++round) {
        SleepMs(250);
        for (const Window window : client.Children(client.Root())) {
            if (client.Viewable(window) && !client.Name(window).empty()) {
                client.SendCloseRequest(window);
            }
        }
    }
    return 0;
}
