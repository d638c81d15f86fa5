#include "capture/saved_shot_win.h"

#include "tray/messages.h"

void PostShotSaved(HWND frame, std::unique_ptr<SavedShot> shot) {
    if (::PostMessageW(frame, WM_SHOT_SAVED, 0, reinterpret_cast<LPARAM>(shot.get()))) {
        shot.release();  // the frame's now
    }
}

std::unique_ptr<SavedShot> TakeSavedShot(LPARAM lParam) {
    return std::unique_ptr<SavedShot>(reinterpret_cast<SavedShot*>(lParam));
}
