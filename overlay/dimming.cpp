/*
 * Blends rows of four-byte pixels with a constant grey, DimArea stepping the source and the
 * destination by their own strides and leaving each row to DimBytes.
 */
#include "overlay/dimming.h"

namespace {

constexpr ptrdiff_t BYTES_PER_PIXEL = 4;

}  // namespace

void DimBytes(const uint8_t* __restrict from, uint8_t* __restrict to, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The sum is an int, so 255 gives 383 >> 1 = 191 with no wrap.
        to[i] = static_cast<uint8_t>((from[i] + DIMMING_GREY) >> 1);
    }
}

void DimArea(const PixelRows& picture, const Rect& area, uint8_t* to, ptrdiff_t toStride) {
    const size_t rowBytes = static_cast<size_t>(Width(area)) * BYTES_PER_PIXEL;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* from = picture.Top + static_cast<ptrdiff_t>(y) * picture.Stride +
                              static_cast<ptrdiff_t>(area.left) * BYTES_PER_PIXEL;
        DimBytes(from, to + static_cast<ptrdiff_t>(y - area.top) * toStride, rowBytes);
    }
}
