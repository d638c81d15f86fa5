/*
 * Queues balloons oldest first, from the request until an end, a click, a take-down or the size
 * limit removes them. Shows mark the oldest unmarked entry; ends remove the oldest marked one,
 * clicks the newest. The queries only compare times, so an entry that has outlived its span stays
 * queued.
 */
#include "tray/notice_ledger.h"

#include <utility>

void NoticeLedger::Asked(NoticeAction action, bool failure, uint64_t nowMilliseconds) {
    if (notices_.size() >= NOTICE_LEDGER_SIZE) {
        // With 16 entries held, the next request drops the oldest, shown or not.
        notices_.pop_front();
    }
    notices_.push_back({std::move(action), failure, nowMilliseconds, false, 0});
}

void NoticeLedger::ShellShowed(uint64_t nowMilliseconds) {
    for (Notice& notice : notices_) {
        if (!notice.Shown) {
            notice.Shown = true;
            notice.ShownAt = nowMilliseconds;
            return;
        }
    }
}

void NoticeLedger::ShellEnded() {
    for (auto notice = notices_.begin(); notice != notices_.end(); ++notice) {
        if (notice->Shown) {
            notices_.erase(notice);
            return;
        }
    }
    // A shell that reports ends but no shows: the oldest balloon is the one that went.
    if (!notices_.empty()) {
        notices_.pop_front();
    }
}

NoticeAction NoticeLedger::Clicked() {
    for (auto notice = notices_.rbegin(); notice != notices_.rend(); ++notice) {
        if (notice->Shown) {
            NoticeAction action = std::move(notice->Action);
            // base() points one element past the reverse iterator, hence std::next; the action is
            // moved out before its entry is destroyed.
            notices_.erase(std::next(notice).base());
            return action;
        }
    }
    if (notices_.empty()) {
        return {};
    }
    NoticeAction action = std::move(notices_.back().Action);
    notices_.pop_back();
    return action;
}

void NoticeLedger::TakenDown() {
    notices_.clear();
}

bool NoticeLedger::MaybeOnScreen(const Notice& notice, uint64_t nowMilliseconds) const {
    if (notice.Shown) {
        // Unsigned: a time before ShownAt would wrap to a huge age and count as gone.
        return nowMilliseconds - notice.ShownAt < SHOWN_NOTICE_LIFE_MILLISECONDS;
    }
    return nowMilliseconds - notice.AskedAt < UNREPORTED_NOTICE_LIFE_MILLISECONDS;
}

bool NoticeLedger::MaybeOnScreen(uint64_t nowMilliseconds) const {
    for (const Notice& notice : notices_) {
        if (MaybeOnScreen(notice, nowMilliseconds)) {
            return true;
        }
    }
    return false;
}

bool NoticeLedger::FailureShown(uint64_t nowMilliseconds, uint64_t keptMilliseconds) const {
    for (const Notice& notice : notices_) {
        // Age runs from the request, not the showing: asked for at 1000 and kept 5000, it counts
        // through 5999.
        if (notice.Failure && nowMilliseconds - notice.AskedAt < keptMilliseconds) {
            return true;
        }
    }
    return false;
}
