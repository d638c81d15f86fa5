#include "capture/shot_requests_win.h"

#include <algorithm>
#include <utility>

// A series that is let go here may be the last hold on it, and its end is posted; a replaced
// pointer goes after the lock is released, so that nothing is done under the lock but the
// hand-over itself.

void ShotRequests::BeginSeries(std::shared_ptr<ShotSeries> series, int32_t range) {
    std::shared_ptr<ShotSeries> replaced;
    fw::ScopeLock lock(lock_);
    replaced = std::exchange(running_, std::move(series));
    runningRange_ = range;
}

void ShotRequests::EndSeries() {
    // A request of the series that the worker has not taken yet keeps the series to itself.
    std::shared_ptr<ShotSeries> ended;
    fw::ScopeLock lock(lock_);
    ended = std::move(running_);
}

void ShotRequests::Press(uint64_t notBefore) {
    fw::ScopeLock lock(lock_);
    pressed_ = true;
    copyNotBefore_ = std::max(copyNotBefore_, notBefore);
}

void ShotRequests::Request(int32_t range) {
    std::shared_ptr<ShotSeries> replaced;
    fw::ScopeLock lock(lock_);
    replaced = Add(range, nullptr);
}

void ShotRequests::RequestForSeries() {
    std::shared_ptr<ShotSeries> replaced;
    fw::ScopeLock lock(lock_);
    if (running_) {
        replaced = Add(runningRange_, running_);
    }
}

std::shared_ptr<ShotSeries> ShotRequests::Add(int32_t range, std::shared_ptr<ShotSeries> series) {
    ::SetEvent(wake_.Get());
    auto waiting =
        std::find_if(waiting_.begin(), waiting_.end(),
                     [range](const ShotRequest& request) { return request.Range == range; });
    std::shared_ptr<ShotSeries> replaced;
    if (waiting == waiting_.end()) {
        waiting_.push_back(ShotRequest{range, std::move(series)});
        waiting = waiting_.end() - 1;
    } else {
        replaced = std::exchange(waiting->Series, std::move(series));
    }
    waiting->Pressed = waiting->Pressed || pressed_;
    waiting->CopyNotBefore = std::max(waiting->CopyNotBefore, copyNotBefore_);
    pressed_ = false;
    copyNotBefore_ = 0;
    return replaced;
}

ShotRequest ShotRequests::Take() {
    fw::ScopeLock lock(lock_);
    if (waiting_.empty()) {
        // Served already (a request that set the event again after the worker woke is served
        // with the shot it woke for), or set without a request. The event is cleared, so the
        // worker does not wake once more for a request it has served.
        ::ResetEvent(wake_.Get());
        ShotRequest none;
        none.Pressed = std::exchange(pressed_, false);
        none.CopyNotBefore = std::exchange(copyNotBefore_, 0);
        return none;
    }
    ShotRequest taken = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    if (waiting_.empty()) {
        ::ResetEvent(wake_.Get());
    } else {
        ::SetEvent(wake_.Get());  // the worker's wait took the event: the next one still waits
    }
    return taken;
}
