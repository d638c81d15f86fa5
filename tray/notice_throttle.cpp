#include "tray/notice_throttle.h"

#include "tray/messages.h"

bool NoticeThrottle::ShouldShow(int32_t code, uint64_t nowMilliseconds) {
    if (code != NOTICE_SAVE_FAILED && code != NOTICE_CLIPBOARD_FAILED) {
        return true;
    }
    // The quiet span is measured from the last failure, shown or not, so that failures that keep
    // coming stay quiet; the reminder from the last one shown, so that they are not quiet for
    // ever.
    const auto before = failures_.find(code);
    const bool show = before == failures_.end() ||
                      nowMilliseconds - before->second.Last >= FAILURE_QUIET_MILLISECONDS ||
                      nowMilliseconds - before->second.LastShown >= FAILURE_REMIND_MILLISECONDS;
    Failures& failures = failures_[code];
    failures.Last = nowMilliseconds;
    if (show) {
        failures.LastShown = nowMilliseconds;
    }
    return show;
}
