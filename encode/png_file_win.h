#pragma once
// A PNG shot: the pixels out of the captured bitmap, deflated in bands on as many threads as
// the machine has free, into a file that is open for writing.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "capture/bmdc_win.h"
#include "encode/png_writer.h"

// The image's pixels in 32 bits, top-down, as the writer takes them.
class ImagePixels {
  public:
    // Empty when the image has no bitmap or GDI cannot hand its pixels out.
    explicit ImagePixels(const CBMDC* image);
    PixelRows Rows() const;

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    int width_ = 0;
    int height_ = 0;
};

// False when the pixels are empty or the file did not take every byte.
bool WritePngFile(const PixelRows& pixels, HANDLE file);
