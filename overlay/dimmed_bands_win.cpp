#include "overlay/dimmed_bands_win.h"

#include <algorithm>

#include "overlay/dimming.h"

namespace {

constexpr int BYTES_PER_PIXEL = 4;
// A band of about a mebibyte: few copies to the window, and small enough to stay in the
// processor's cache between its dimming and its copy.
constexpr int BAND_BYTES = 1 << 20;

}  // namespace

void DrawDimmed(HDC dc, const CBMDC& frozen, const Rect& part, CBMDC& band) {
    const PixelRows picture = frozen.Rows();
    const Rect inside = Intersect(part, Rect{0, 0, picture.Width, picture.Height});
    if (picture.Top == nullptr || IsEmpty(inside)) {
        return;
    }
    const int bandRows = std::max(1, BAND_BYTES / (picture.Width * BYTES_PER_PIXEL));
    if (band.Width != picture.Width || band.Height != bandRows) {
        band.Create(picture.Width, bandRows);
    }
    uint8_t* bits = band.Bits();
    if (bits == nullptr) {
        return;
    }
    const ptrdiff_t stride = band.Rows().Stride;
    for (int32_t top = inside.top; top < inside.bottom; top += bandRows) {
        const Rect rows{inside.left, top, inside.right, std::min(inside.bottom, top + bandRows)};
        DimArea(picture, rows, bits, stride);
        ::BitBlt(dc, rows.left, rows.top, Width(rows), Height(rows), band.MemoryDC, 0, 0, SRCCOPY);
        // GDI may hold the copy back in its batch; the band is written again right away.
        ::GdiFlush();
    }
}
