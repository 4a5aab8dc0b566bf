// quillby-shot: waits for a window with the given title, writes its picture as PNG and, with
// --close, asks it to close as a window manager's close button would.
#include <cstdio>
#include <cstring>
#include <string>

#include "XClient.h"

int main(int argc, char** argv) {
    std::string title, output;
    bool close = false;
    int timeoutMs = 10000;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (option == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else if (option == "--timeout" && i + 1 < argc) {
            timeoutMs = std::atoi(argv[++i]);
        } else if (option == "--close") {
            close = true;
        } else {
            std::fprintf(stderr, "usage: quillby-shot --title TITLE --output FILE.png [--close] "
                                 "[--timeout MS]\n");
            return 2;
        }
    }
    XClient client;
    const Window window = client.WaitForWindow(title, timeoutMs);
    if (window == 0) {
        std::fprintf(stderr, "quillby-shot: no window titled \"%s\" appeared\n", title.c_str());
        return 1;
    }
    // Let the application finish drawing after its first exposure.
    SleepMs(300);
    if (!output.empty() && !client.Capture(window).Save(output)) {
        std::fprintf(stderr, "quillby-shot: cannot write %s\n", output.c_str());
        return 1;
    }
    if (close) {
        client.SendCloseRequest(window);
    }
    return 0;
}
