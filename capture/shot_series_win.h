#pragma once
// One continuous series while any part of it is under way: the held-key thread that requests its
// shots, a request that the capture worker has not taken yet and every encoder job made from one
// of its requests each hold it. It goes with the last of them, once every shot of the series is
// saved or has failed; a series for the clipboard then tells the frame, which puts the series'
// newest saved shot there.

#include <windows.h>

#include <cstdint>

class ShotSeries {
  public:
    ShotSeries(HWND frame, uint32_t number, bool forClipboard, bool forSavedNotice)
        : frame_(frame),
          number_(number),
          forClipboard_(forClipboard),
          forSavedNotice_(forSavedNotice) {}
    ShotSeries(const ShotSeries&) = delete;
    ShotSeries& operator=(const ShotSeries&) = delete;
    // Posts WM_SERIES_ENDED with the number when the series is for the clipboard or for the
    // saved notice; from any
    // thread, as whoever lets the series go last.
    ~ShotSeries();

    uint32_t Number() const { return number_; }
    // Whether its shots go to the clipboard: decided when the series begins, so that turning
    // the option on in the middle of a series cannot make each of its shots a single shot.
    bool ForClipboard() const { return forClipboard_; }
    // Whether its end is told with a notice of the shots it saved; decided as it begins too.
    bool ForSavedNotice() const { return forSavedNotice_; }

  private:
    HWND frame_;
    uint32_t number_;
    bool forClipboard_;
    bool forSavedNotice_;
};
