#pragma once
// What the region overlay leaves for its owner when it closes, and the slot it leaves it in. The
// owner makes a slot for each overlay it opens and hands it over; the overlay puts its choice
// there as its window goes and then sends WM_REGION_CHOSEN with its mode, which tells the owner
// to look. The message carries no pointer, so one that another program posts finds no choice
// in the slot, or no slot. Overlay and owner run on the same thread: nothing is locked.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "capture/bmdc_win.h"
#include "geometry/rect.h"

struct RegionChoice {
    int32_t Chosen = 0;  // 1: a non-empty region was confirmed; 0: cancelled, all else zero
    ImagePtr Image;      // the desktop as frozen when the overlay opened
    Rect ScreenRect;     // the region in virtual-screen coordinates
    Rect ImageRect;      // the same region in Image's pixel coordinates
    FILETIME CaptureTime{};
};

class RegionChoiceSlot {
  public:
    explicit RegionChoiceSlot(int32_t mode) : mode_(mode) {}
    RegionChoiceSlot(const RegionChoiceSlot&) = delete;
    RegionChoiceSlot& operator=(const RegionChoiceSlot&) = delete;

    // The mode of the overlay the slot was made for (COVER_MODE_...).
    int32_t Mode() const { return mode_; }
    void Put(RegionChoice choice) { choice_ = std::move(choice); }
    // The choice, once it was put; the slot holds none afterwards.
    std::optional<RegionChoice> Take() {
        std::optional<RegionChoice> taken = std::move(choice_);
        choice_.reset();
        return taken;
    }

  private:
    int32_t mode_;
    std::optional<RegionChoice> choice_;
};
