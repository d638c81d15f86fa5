#include "capture/shot_series_win.h"

#include "capture/frame_messages.h"

ShotSeries::~ShotSeries() {
    if (forClipboard_ || forSavedNotice_) {
        // Nothing to free when it cannot be posted: the frame is gone, and its clipboard with it.
        ::PostMessageW(frame_, WM_SERIES_ENDED, number_, 0);
    }
}
