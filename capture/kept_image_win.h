#pragma once
// One image kept from one capture to the next by the thread that owns it, for a capture that must
// never wait for the capture worker's targets (the overlay's frozen desktop, on the UI thread).
// Memory new to the process costs a page fault for every 4 KiB on its first write; a kept image
// has been written before. It is only reused while nobody else holds it: a picture handed on
// (a region choice the owner kept) is never written over.

#include "capture/bmdc_win.h"

class KeptImage {
  public:
    KeptImage() = default;
    KeptImage(const KeptImage&) = delete;
    KeptImage& operator=(const KeptImage&) = delete;

    // An image of that size to capture into: the kept one when nobody else holds it and it has
    // that size, still holding what it held; else a new one, kept from now on. A new one has no
    // bitmap when there is no memory for it.
    ImagePtr Take(int width, int height);

    // Whether the next Take of that size gets the kept image.
    bool Reusable(int width, int height) const;

  private:
    ImagePtr kept_;
};
