#pragma once
// A captured image's pixels in the form every encoder takes them: 32 bits, top-down.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "capture/bmdc_win.h"
#include "encode/pixel_rows.h"

class ImagePixels {
  public:
    ImagePixels() = default;  // empty
    // Empty when the image has no bitmap or GDI cannot hand its pixels out.
    explicit ImagePixels(const CBMDC* image);
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;
    // Moved for the clipboard, which keeps a saved shot's pixels after its job has ended.
    ImagePixels(ImagePixels&& other) noexcept;
    ImagePixels& operator=(ImagePixels&& other) noexcept;
    // The buffer is kept for the next image (capture/image_pixels_win.cpp says why).
    ~ImagePixels();
    PixelRows Rows() const;

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
};
