#include "capture/image_pixels_win.h"

#include <windows.h>

#include <cstddef>
#include <mutex>
#include <new>
#include <utility>

#include "framework/gdi_scope_win.h"

namespace {

constexpr int BYTES_PER_PIXEL = 4;

// Memory that is new to the process costs a page fault for every 4 KiB when it is first
// written: measured under Wine on our machines, GetDIBits of a 1920 x 1080 image took 14.6 ms
// into a buffer just allocated and 2.5 ms into one written before, more than the JPEG writer
// takes for the whole file. So the buffer of the last image is kept for the next one, which in
// a series comes a moment later at the same size. One buffer at most is kept.
class SpareBuffer {
  public:
    std::unique_ptr<uint8_t[]> Take(size_t size, size_t& capacity) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (bytes_ && capacity_ >= size) {
                capacity = capacity_;
                return std::move(bytes_);
            }
        }
        capacity = size;
        return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
    }
    void Give(std::unique_ptr<uint8_t[]> bytes, size_t capacity) {
        std::lock_guard<std::mutex> hold(lock_);
        bytes_ = std::move(bytes);  // the one kept before goes now, outside any image's use
        capacity_ = capacity;
    }

  private:
    std::mutex lock_;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
};

SpareBuffer& Spare() {
    static SpareBuffer spare;
    return spare;
}

}  // namespace

ImagePixels::ImagePixels(const CBMDC* image) {
    if (image == nullptr || image->Bitmap == nullptr || image->MemoryDC == nullptr ||
        image->Width <= 0 || image->Height <= 0) {
        return;
    }
    const size_t size = static_cast<size_t>(image->Width) * image->Height * BYTES_PER_PIXEL;
    bytes_ = Spare().Take(size, capacity_);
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
        return;
    }
    width_ = image->Width;
    height_ = image->Height;
}

ImagePixels::ImagePixels(ImagePixels&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      capacity_(std::exchange(other.capacity_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

ImagePixels& ImagePixels::operator=(ImagePixels&& other) noexcept {
    if (this != &other) {
        if (bytes_) {
            Spare().Give(std::move(bytes_), capacity_);
        }
        bytes_ = std::move(other.bytes_);
        capacity_ = std::exchange(other.capacity_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

ImagePixels::~ImagePixels() {
    if (bytes_) {
        Spare().Give(std::move(bytes_), capacity_);
    }
}

PixelRows ImagePixels::Rows() const {
    // No rows unless GetDIBits filled them.
    if (width_ == 0) {
        return {};
    }
    return {bytes_.get(), static_cast<ptrdiff_t>(width_) * BYTES_PER_PIXEL, width_, height_};
}
