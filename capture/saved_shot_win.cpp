#include "capture/saved_shot_win.h"

#include <atomic>
#include <new>
#include <utility>

#include "capture/frame_messages.h"

namespace {

std::atomic<int> liveSavedShots{0};

}  // namespace

SavedShotCount::SavedShotCount() {
    liveSavedShots.fetch_add(1);
}

SavedShotCount::SavedShotCount(const SavedShotCount&) {
    liveSavedShots.fetch_add(1);
}

SavedShotCount::~SavedShotCount() {
    liveSavedShots.fetch_sub(1);
}

int SavedShotCount::Live() {
    return liveSavedShots.load();
}

void SavedShots::Push(std::unique_ptr<SavedShot> shot) {
    fw::ScopeLock lock(lock_);
    ++files_;
    if (!shot) {
        return;
    }
    try {
        shots_.push_back(std::move(shot));
    } catch (const std::bad_alloc&) {
        // `shot` still owns it and frees it on the way out.
    }
}

SavedShots::Taken SavedShots::Take() {
    Taken taken;
    fw::ScopeLock lock(lock_);
    taken.Files = files_;
    taken.Shots.swap(shots_);
    files_ = 0;
    return taken;
}

void PostShotSaved(HWND frame, SavedShots& queue, std::unique_ptr<SavedShot> shot) {
    queue.Push(std::move(shot));
    // When the message cannot be posted the shot waits for the next one, or for the frame's end.
    ::PostMessageW(frame, WM_SHOT_SAVED, 0, 0);
}
