/*
 * Lends kept images and gets them back through the deleter of the shared pointer it hands out.
 * Take asks the pool under the lock, makes a target outside it when told to, and otherwise sleeps
 * until a returned target sets the event, then asks again. Lock, pool and event sit in a state
 * that each lent image shares.
 */
#include "capture/capture_target_pool_win.h"

#include <new>
#include <utility>

#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"

struct CaptureTargetPool::State {
    State(size_t limit, Maker make) : Make(std::move(make)), Pool(limit) {}

    // Called without the lock.
    const Maker Make;
    mutable fw::Mutex Lock;
    TargetPool<CBMDC> Pool;
    bool Waiting = false;
    // Set whenever a target comes back; auto-reset, for the one thread that waits.
    fw::UniqueKernelHandle Returned{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

CaptureTargetPool::CaptureTargetPool(size_t limit, Maker make)
    : state_(std::make_shared<State>(limit, std::move(make))) {}

std::unique_ptr<CBMDC> CaptureTargetPool::MakeTarget(TargetSize size) {
    std::unique_ptr<CBMDC> target(new (std::nothrow) CBMDC());
    if (!target || !target->Create(size.Width, size.Height)) {
        return nullptr;
    }
    return target;
}

ImagePtr CaptureTargetPool::Take(int width, int height, HANDLE quit) {
    const TargetSize screen{::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                            ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    for (;;) {
        TargetPool<CBMDC>::Taking taking;
        {
            fw::ScopeLock hold(state_->Lock);
            taking = state_->Pool.Take(screen, {width, height});
            // Stays true through the sleep below; the next pass sets it anew, and the quit path
            // clears it.
            state_->Waiting = taking.Result == TargetPool<CBMDC>::Outcome::Wait;
        }
        taking.Gone.clear();  // targets of an old screen size, outside the lock
        if (taking.Result == TargetPool<CBMDC>::Outcome::Make) {
            // Made without the lock: a section of a whole screen takes tens of milliseconds to
            // make, and the UI thread takes the lock whenever it lets an image go (the
            // clipboard's copy of a shot).
            std::unique_ptr<CBMDC> made = state_->Make(taking.Size);
            fw::ScopeLock hold(state_->Lock);
            // A null target is handed in as well, so the pool settles the outcome of a failed
            // making too.
            taking = state_->Pool.Made(std::move(made), taking.Size);
        }
        switch (taking.Result) {
            case TargetPool<CBMDC>::Outcome::Taken: {
                CBMDC* target = taking.Taken;
                target->UseTopLeft(width, height);
                // The deleter keeps its own reference to the state and never touches this object,
                // which may be gone by then.
                std::shared_ptr<State> state = state_;
                auto giveBack = [state](CBMDC* given) {
                    // Declared outside the lock's scope, so that what the pool drops is destroyed
                    // after the lock is free.
                    TargetPool<CBMDC>::Dropped gone;
                    {
                        fw::ScopeLock hold(state->Lock);
                        gone = state->Pool.Give(given);
                    }
                    ::SetEvent(state->Returned.Get());
                };
                return ImagePtr(target, giveBack);
            }
            case TargetPool<CBMDC>::Outcome::Failed:
                return std::make_shared<CBMDC>();
            case TargetPool<CBMDC>::Outcome::Make:
            case TargetPool<CBMDC>::Outcome::Wait:
                break;
        }
        const HANDLE handles[] = {state_->Returned.Get(), quit};
        // The event stays set until a wait consumes it, so a target returned between the unlock
        // above and this wait is not missed. With both handles set the lower index wins: the pool
        // is asked once more before quit is seen.
        const DWORD woken = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        // A failed wait ends the Take just as quit does, instead of looping without sleep.
        if (woken != WAIT_OBJECT_0) {
            fw::ScopeLock hold(state_->Lock);
            state_->Waiting = false;
            return nullptr;
        }
    }
}

size_t CaptureTargetPool::InUse() const {
    fw::ScopeLock hold(state_->Lock);
    return state_->Pool.InUse();
}

size_t CaptureTargetPool::Kept() const {
    fw::ScopeLock hold(state_->Lock);
    return state_->Pool.Kept();
}

bool CaptureTargetPool::Waiting() const {
    fw::ScopeLock hold(state_->Lock);
    return state_->Waiting;
}
