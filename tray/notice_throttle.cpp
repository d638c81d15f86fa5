#include "tray/notice_throttle.h"

#include "tray/messages.h"

bool NoticeThrottle::ShouldShow(int32_t code, uint64_t nowMilliseconds) {
    if (code != NOTICE_SAVE_FAILED) {
        return true;
    }
    // Measured from the last failure, shown or not: failures that keep coming stay quiet.
    const bool quiet =
        !SaveFailedBefore || nowMilliseconds - LastSaveFailed >= SAVE_FAILED_QUIET_MILLISECONDS;
    SaveFailedBefore = true;
    LastSaveFailed = nowMilliseconds;
    return quiet;
}
