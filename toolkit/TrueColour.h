// The channels of a TrueColor pixel, read and made without asking the server. Not installed.
#ifndef QUILLBY_TRUECOLOUR_H
#define QUILLBY_TRUECOLOUR_H

namespace quillby {

// A TrueColor channel: where it lies in a pixel and its largest value.
struct Channel {
    int Shift = 0;
    unsigned long Largest = 0;
    explicit Channel(unsigned long mask) {
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++Shift;
        }
        Largest = mask;
    }
    // The channel's value in the pixel, from 0 to 255.
    unsigned int Read(unsigned long pixel) const {
        return Largest == 0
                   ? 0
                   : static_cast<unsigned int>(((pixel >> Shift) & Largest) * 255 / Largest);
    }
    // The channel's bits for a value from 0 to 255, the nearest the channel holds.
    unsigned long Write(unsigned int value) const {
        return ((value * Largest + 127) / 255) << Shift;
    }
};

} // namespace quillby

#endif
