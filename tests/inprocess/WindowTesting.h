// What the drawing test programs share: a fixture with one open white window and the means to
// read back what it shows, and a folder of the program's own for the files it writes.
#ifndef QUILLBY_TESTS_WINDOWTESTING_H
#define QUILLBY_TESTS_WINDOWTESTING_H

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "InProcess.h"
#include "Toolkit.h"

// An open window of the given title and size in centimetres, white, opened for each case and
// closed after it.
class OpenWindowTest : public testing::Test {
protected:
    OpenWindowTest(const char* title, float width, float height, Position at)
        : Canvas{title, width, height, at} {}
    void SetUp() override {
        DiscardToolkitEvents();
        ASSERT_EQ(Canvas.Open(), WindowOpen);
        CanvasId = WinManager.GetWindow(&Canvas);
        FlushToolkit();
    }
    void TearDown() override {
        if (Canvas.GetStatus() == WindowOpen) {
            Canvas.Close();
        }
        DiscardToolkitEvents();
    }
    // Expects the window and its backing copy to hold the same picture, and returns it.
    Image Drawn() {
        FlushToolkit();
        const Image window = Client.Capture(CanvasId);
        const Image copy =
            Client.Capture(BackingPixmapOf(Client, CanvasId), 0, 0, window.width, window.height);
        EXPECT_EQ(window.pixels, copy.pixels) << "the window and its backing copy differ";
        return window;
    }
    XClient Client;
    SimpleWindow Canvas;
    unsigned long CanvasId = 0;
};

// A folder made from a mkdtemp pattern when the program starts, removed with what was written
// into it when the program ends; "/tmp" if it cannot be made.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string pattern) : Path(Made(std::move(pattern))) {}
    ~ScratchFolder() {
        if (Path != "/tmp") {
            std::filesystem::remove_all(Path);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string Path;

private:
    static std::string Made(std::string pattern) {
        return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
    }
};

#endif
