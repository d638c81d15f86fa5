#include "capture/image_pixels_win.h"

#include <windows.h>

#include <cstddef>
#include <new>

#include "framework/gdi_scope_win.h"

namespace {

constexpr int BYTES_PER_PIXEL = 4;

}  // namespace

ImagePixels::ImagePixels(const CBMDC* image) {
    if (image == nullptr || image->Bitmap == nullptr || image->MemoryDC == nullptr ||
        image->Width <= 0 || image->Height <= 0) {
        return;
    }
    const size_t size = static_cast<size_t>(image->Width) * image->Height * BYTES_PER_PIXEL;
    bytes_.reset(new (std::nothrow) uint8_t[size]);
    if (!bytes_) {
        return;
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = image->Width;
    format.bmiHeader.biHeight = -image->Height;  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // GetDIBits wants the bitmap out of every DC; it goes back in at the end of the scope.
    fw::ScopedSelect out(image->MemoryDC, image->PreviousBitmap);
    const int rows = ::GetDIBits(image->MemoryDC, image->Bitmap, 0, image->Height, bytes_.get(),
                                 &format, DIB_RGB_COLORS);
    if (rows != image->Height) {
        bytes_.reset();
        return;
    }
    width_ = image->Width;
    height_ = image->Height;
}

PixelRows ImagePixels::Rows() const {
    return {bytes_.get(), static_cast<ptrdiff_t>(width_) * BYTES_PER_PIXEL, width_, height_};
}
