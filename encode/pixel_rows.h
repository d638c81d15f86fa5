#pragma once
// encode/ turns an image into the bytes of a file: the PNG writer with its bands, the band
// threads and their budget, the JPEG writer, the byte sinks and GDI+'s encoder lookup. Every
// encoder takes the pixels as this header gives them and knows nothing of where they came from
// or which file they go to.

#include <cstddef>
#include <cstdint>

// 32 bits a pixel in the order blue, green, red, unused, rows top-down, Stride bytes from the
// start of one row to the start of the next.
struct PixelRows {
    const uint8_t* Top = nullptr;
    ptrdiff_t Stride = 0;
    int Width = 0;
    int Height = 0;
};
