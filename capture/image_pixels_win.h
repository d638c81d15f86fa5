#pragma once
// A captured image's pixels in the form every encoder takes them: 32 bits, top-down.

#include <cstdint>
#include <memory>

#include "capture/bmdc_win.h"
#include "encode/pixel_rows.h"

class ImagePixels {
  public:
    ImagePixels() = default;  // empty
    // Empty when the image has no bitmap or GDI cannot hand its pixels out.
    explicit ImagePixels(const CBMDC* image);
    PixelRows Rows() const;

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    int width_ = 0;
    int height_ = 0;
};
