#include "encode/dib_writer.h"

#include <cstring>
#include <limits>

namespace {

constexpr int DIB_BITS_PER_PIXEL = 24;
constexpr size_t DIB_BYTES_PER_PIXEL = 3;
constexpr size_t SOURCE_BYTES_PER_PIXEL = 4;

size_t DibStride(int width) {
    return (static_cast<size_t>(width) * DIB_BYTES_PER_PIXEL + 3) / 4 * 4;
}

// The header's fields are little-endian whatever the machine, as the format wants them.
uint8_t* Put(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        *at++ = static_cast<uint8_t>(value >> (8 * i));
    }
    return at;
}

}  // namespace

size_t PackedDibSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const size_t pixelBytes = DibStride(width) * static_cast<size_t>(height);
    if (pixelBytes / static_cast<size_t>(height) != DibStride(width) ||
        pixelBytes > std::numeric_limits<uint32_t>::max() - DIB_HEADER_BYTES) {
        return 0;
    }
    return DIB_HEADER_BYTES + pixelBytes;
}

void WritePackedDib(const PixelRows& pixels, uint8_t* out) {
    if (PackedDibSize(pixels.Width, pixels.Height) == 0 || pixels.Top == nullptr) {
        return;
    }
    const size_t stride = DibStride(pixels.Width);
    uint8_t* at = out;
    at = Put(at, DIB_HEADER_BYTES, 4);                      // biSize
    at = Put(at, static_cast<uint32_t>(pixels.Width), 4);   // biWidth
    at = Put(at, static_cast<uint32_t>(pixels.Height), 4);  // biHeight, positive: bottom-up
    at = Put(at, 1, 2);                                     // biPlanes
    at = Put(at, DIB_BITS_PER_PIXEL, 2);                    // biBitCount
    at = Put(at, 0, 4);                                     // biCompression: BI_RGB
    at = Put(at, static_cast<uint32_t>(stride * pixels.Height), 4);  // biSizeImage
    at = Put(at, 0, 4);                                              // biXPelsPerMeter
    at = Put(at, 0, 4);                                              // biYPelsPerMeter
    at = Put(at, 0, 4);                                              // biClrUsed
    at = Put(at, 0, 4);                                              // biClrImportant

    for (int y = 0; y < pixels.Height; ++y) {
        const uint8_t* source = pixels.Top + (pixels.Height - 1 - y) * pixels.Stride;
        uint8_t* row = at + static_cast<size_t>(y) * stride;
        for (int x = 0; x < pixels.Width; ++x) {
            std::memcpy(row + x * DIB_BYTES_PER_PIXEL, source + x * SOURCE_BYTES_PER_PIXEL,
                        DIB_BYTES_PER_PIXEL);
        }
        const size_t used = static_cast<size_t>(pixels.Width) * DIB_BYTES_PER_PIXEL;
        std::memset(row + used, 0, stride - used);
    }
}
