#pragma once
// Which balloon notices are shown. The shell waits a moment before it shows a balloon and starts
// that wait again with every new one, so notices that keep coming would never be seen: a failure
// that comes over and over (a held hotkey into a full disk, a clipboard that another program
// keeps open) shows its notice once, and again after that failure has stopped for a while, or
// once the notice it showed is old enough that the user may have forgotten it (a press every few
// seconds into a folder that cannot be written).

#include <cstdint>
#include <map>

// How long a failure may not have come before its next one shows its notice again.
constexpr uint64_t FAILURE_QUIET_MILLISECONDS = 5000;
// How old a failure's last shown notice may grow before the failure shows it again, quiet span
// or not.
constexpr uint64_t FAILURE_REMIND_MILLISECONDS = 60000;

class NoticeThrottle {
  public:
    // Whether the notice with this code, arriving at nowMilliseconds of a clock that never runs
    // backwards, is to be shown. Notices of failures are held back, each kind on its own; every
    // other notice is always shown.
    bool ShouldShow(int32_t code, uint64_t nowMilliseconds);

  private:
    struct Failures {
        uint64_t Last = 0;
        uint64_t LastShown = 0;
    };
    std::map<int32_t, Failures> failures_;  // by notice code, of the failures that came
};
