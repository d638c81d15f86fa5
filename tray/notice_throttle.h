#pragma once
// Which balloon notices are shown. The shell waits a moment before it shows a balloon and starts
// that wait again with every new one, so notices that keep coming would never be seen: a save
// that fails over and over (a held hotkey into a full disk) shows its notice once, and again only
// after the failures have stopped for a while.

#include <cstdint>

// How long no save may have failed before the next failure shows its notice again.
constexpr uint64_t SAVE_FAILED_QUIET_MILLISECONDS = 5000;

class NoticeThrottle {
  public:
    // Whether the notice with this code, arriving at nowMilliseconds of a clock that never runs
    // backwards, is to be shown. Every code but the save failure is always shown.
    bool ShouldShow(int32_t code, uint64_t nowMilliseconds);

  private:
    bool SaveFailedBefore = false;
    uint64_t LastSaveFailed = 0;
};
