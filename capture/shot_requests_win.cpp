#include "capture/shot_requests_win.h"

#include <algorithm>
#include <utility>

// A series that is let go here may be the last hold on it, and its end is posted; the
// replaced pointer goes after the lock is released, so that nothing is done under the lock but
// the hand-over itself.

void ShotRequests::BeginSeries(std::shared_ptr<ShotSeries> series) {
    std::shared_ptr<ShotSeries> replaced;
    fw::ScopeLock lock(lock_);
    replaced = std::exchange(running_, std::move(series));
}

void ShotRequests::EndSeries() {
    // A request of the series that the worker has not taken yet keeps the series to itself.
    std::shared_ptr<ShotSeries> ended;
    fw::ScopeLock lock(lock_);
    ended = std::move(running_);
}

void ShotRequests::Request() {
    std::shared_ptr<ShotSeries> replaced;
    fw::ScopeLock lock(lock_);
    replaced = std::exchange(requested_, running_);
    ::SetEvent(wake_.Get());
}

void ShotRequests::Press(uint64_t notBefore) {
    fw::ScopeLock lock(lock_);
    pressed_ = true;
    copyNotBefore_ = std::max(copyNotBefore_, notBefore);
}

ShotRequests::Taken ShotRequests::Take() {
    fw::ScopeLock lock(lock_);
    // The worker serves every request made up to now with this one shot. A request that set the
    // event again after the worker woke is served too: the event is cleared with it, so the
    // worker does not wake once more for a request it has served already.
    ::ResetEvent(wake_.Get());
    Taken taken{std::move(requested_), pressed_, copyNotBefore_};
    pressed_ = false;
    copyNotBefore_ = 0;
    return taken;
}
