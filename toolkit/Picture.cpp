// Pictures: reading the file and saying, in one hint, why one did not load.
#include "Private.h"

#include "PictureData.h"

#include "FileReading.h"
#include "Hints.h"
#include "Miscellaneous.h"

namespace {

// The picture unit's part of the backend, filled during static initialisation: this file is
// linked into every program that makes a picture, and only into those.
const bool PictureDrawingWired = (WirePictureDrawing(), true);

} // namespace

Picture::Picture() = default;

Picture::Picture(const std::string& fileName) {
    std::vector<unsigned char> bytes;
    std::string problem;
    if (!ReadWholeFile(fileName, "picture", bytes, problem)) {
        HintOnce("Picture", fileName, "Picture: " + problem + ".");
        return;
    }
    auto pixels = std::make_shared<Pixels>();
    pixels->Name = fileName;
    if (!DecodePicture(bytes.data(), bytes.size(), LargestPicturePixels, pixels->Image, problem)) {
        HintOnce("Picture", fileName, "Picture: " + fileName + " " + problem + ".");
        return;
    }
    Data = std::move(pixels);
}

float Picture::GetWidth() const {
    return Data != nullptr && display != nullptr ? d_to_l(Data->Image.Width) : 0.0f;
}

float Picture::GetHeight() const {
    return Data != nullptr && display != nullptr ? d_to_l(Data->Image.Height) : 0.0f;
}
