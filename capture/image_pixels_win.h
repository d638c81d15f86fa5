#pragma once
// A captured image's pixels in the form every encoder takes them, read in place: the image is
// held for as long as its pixels are, and goes back to its pool (or away) with the last holder.

#include <utility>

#include "capture/bmdc_win.h"
#include "encode/pixel_rows.h"

class ImagePixels {
  public:
    ImagePixels() = default;  // empty
    // Empty rows when there is no image or it has no bitmap.
    explicit ImagePixels(ImagePtr image) : image_(std::move(image)) {}
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;
    // Moved for the clipboard, which keeps a saved shot's pixels after its job has ended.
    ImagePixels(ImagePixels&&) noexcept = default;
    ImagePixels& operator=(ImagePixels&&) noexcept = default;

    PixelRows Rows() const { return image_ ? image_->Rows() : PixelRows{}; }

  private:
    ImagePtr image_;
};
