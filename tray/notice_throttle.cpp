#include "tray/notice_throttle.h"

#include "tray/messages.h"

bool NoticeThrottle::ShouldShow(int32_t code, uint64_t nowMilliseconds) {
    if (code != NOTICE_SAVE_FAILED && code != NOTICE_CLIPBOARD_FAILED) {
        return true;
    }
    // Measured from the last failure, shown or not: failures that keep coming stay quiet.
    auto last = lastFailure_.find(code);
    const bool quiet =
        last == lastFailure_.end() || nowMilliseconds - last->second >= FAILURE_QUIET_MILLISECONDS;
    lastFailure_[code] = nowMilliseconds;
    return quiet;
}
