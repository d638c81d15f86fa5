#include "capture/kept_image_win.h"

#include "capture/capture_sources_win.h"

bool KeptImage::Reusable(int width, int height) const {
    return kept_ && kept_.use_count() == 1 && kept_->MemoryDC != nullptr && kept_->Width == width &&
           kept_->Height == height;
}

ImagePtr KeptImage::Take(int width, int height) {
    if (!Reusable(width, height)) {
        // The old one goes first, so that its memory can serve the new one.
        kept_.reset();
        kept_ = NewImage(width, height);
    }
    return kept_;
}
