#pragma once
// Which balloon notices are shown. The shell waits a moment before it shows a balloon and starts
// that wait again with every new one, so notices that keep coming would never be seen: a save
// that fails over and over (a held hotkey into a full disk) shows its notice once, and again
// after the failures have stopped for a while, or once the notice it showed is old enough that
// the user may have forgotten it (a press every few seconds into a folder that cannot be written).

#include <cstdint>

// How long no save may have failed before the next failure shows its notice again.
constexpr uint64_t SAVE_FAILED_QUIET_MILLISECONDS = 5000;
// How old the last shown notice may grow before a failure shows it again, quiet span or not.
constexpr uint64_t SAVE_FAILED_REMIND_MILLISECONDS = 60000;

class NoticeThrottle {
  public:
    // Whether the notice with this code, arriving at nowMilliseconds of a clock that never runs
    // backwards, is to be shown. Every code but the save failure is always shown.
    bool ShouldShow(int32_t code, uint64_t nowMilliseconds);

  private:
    bool SaveFailedBefore = false;
    uint64_t LastSaveFailed = 0;
    uint64_t LastSaveFailedShown = 0;
};
