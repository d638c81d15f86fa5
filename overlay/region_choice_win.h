#pragma once
// What the region overlay reports to its owner when it closes: the lParam of WM_REGION_CHOSEN.
// The record lives only for the duration of that sent message; a receiver that keeps the
// picture takes its own reference to Image.

#include <windows.h>

#include <cstdint>

#include "capture/bmdc_win.h"
#include "capture/rect.h"

struct RegionChoice {
    int32_t Chosen = 0;  // 1: a non-empty region was confirmed; 0: cancelled, all else zero
    ImagePtr Image;      // the desktop as frozen when the overlay opened
    Rect ScreenRect;     // the region in virtual-screen coordinates
    Rect ImageRect;      // the same region in Image's pixel coordinates
    FILETIME CaptureTime{};
};
