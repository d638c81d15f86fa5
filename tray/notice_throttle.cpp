#include "tray/notice_throttle.h"

#include "tray/messages.h"

bool NoticeThrottle::ShouldShow(int32_t code, uint64_t nowMilliseconds) {
    if (code != NOTICE_SAVE_FAILED) {
        return true;
    }
    // The quiet span is measured from the last failure, shown or not, so that failures that keep
    // coming stay quiet; the reminder from the last one shown, so that they are not quiet for
    // ever.
    const bool show = !SaveFailedBefore ||
                      nowMilliseconds - LastSaveFailed >= SAVE_FAILED_QUIET_MILLISECONDS ||
                      nowMilliseconds - LastSaveFailedShown >= SAVE_FAILED_REMIND_MILLISECONDS;
    SaveFailedBefore = true;
    LastSaveFailed = nowMilliseconds;
    if (show) {
        LastSaveFailedShown = nowMilliseconds;
    }
    return show;
}
