/*
 * Pairs a DIB section with a memory DC, so that GDI draws into the same memory the program reads
 * directly. Create builds the pair, UseTopLeft then narrows the picture without allocating, and
 * Rows describes that picture to readers. Release undoes it all, for the destructor and for Create
 * at its start and on failure.
 */
#include "capture/bmdc_win.h"

#include <algorithm>

namespace {

constexpr int BYTES_PER_PIXEL = 4;

}  // namespace

CBMDC::~CBMDC() {
    Release();
}

bool CBMDC::Create(int width, int height) {
    Release();
    if (width <= 0 || height <= 0) {
        return false;
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (Bitmap == nullptr || bits == nullptr) {
        Release();
        return false;
    }
    bits_ = static_cast<uint8_t*>(bits);
    bitmapWidth_ = Width = width;
    bitmapHeight_ = Height = height;
    MemoryDC = ::CreateCompatibleDC(nullptr);
    if (MemoryDC != nullptr) {
        PreviousBitmap = ::SelectObject(MemoryDC, Bitmap);
    }
    return MemoryDC != nullptr;
}

void CBMDC::UseTopLeft(int width, int height) {
    Width = std::clamp(width, 0, bitmapWidth_);
    Height = std::clamp(height, 0, bitmapHeight_);
}

PixelRows CBMDC::Rows() const {
    if (bits_ == nullptr || MemoryDC == nullptr || Width <= 0 || Height <= 0) {
        return {};
    }
    ::GdiFlush();
    // The stride follows the bitmap, not the picture: an 800-wide picture in a 1920-wide bitmap
    // still has its rows 7680 bytes apart.
    return {bits_, static_cast<ptrdiff_t>(bitmapWidth_) * BYTES_PER_PIXEL, Width, Height};
}

// GDI does not delete a bitmap that is still selected into a DC, so the previous one goes back
// first.
void CBMDC::Release() {
    if (Bitmap != nullptr) {
        if (MemoryDC != nullptr) {
            ::SelectObject(MemoryDC, PreviousBitmap);
            ::DeleteDC(MemoryDC);
        }
        ::DeleteObject(Bitmap);
    }
    Bitmap = nullptr;
    MemoryDC = nullptr;
    PreviousBitmap = nullptr;
    bits_ = nullptr;
    Width = Height = bitmapWidth_ = bitmapHeight_ = 0;
}
