// The frame's part in putting saved shots on the clipboard: which shot goes and when
// (tray/clipboard_choice.h), the attempts while another program holds the clipboard open, and
// the notice when it does not come free. The file is saved whatever happens here.
#include <windows.h>

#include <memory>
#include <utility>

#include "capture/saved_shot_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

void CMainFrame::OfferToClipboard(std::unique_ptr<SavedShot> shot) {
    if (!shot || ShutDownDone) {
        return;
    }
    const ShotTag tag = shot->Tag;
    if (auto chosen = ClipboardShots.Saved(tag, std::move(shot))) {
        PutOnClipboard(std::move(*chosen));
    }
}

LRESULT CMainFrame::OnSeriesEnded(WPARAM series) {
    // A series' last shot may still be queued when its look message was lost.
    TakeSavedShots();
    // A number that is not a series' changes nothing: the clipboard's choice and the saved
    // notice keep shots of the series they were given only.
    if (series > UINT32_MAX) {
        return 0;
    }
    OnSeriesEndedForNotice(static_cast<uint32_t>(series));
    if (!ShutDownDone) {
        if (auto chosen = ClipboardShots.SeriesEnded(static_cast<uint32_t>(series))) {
            PutOnClipboard(std::move(*chosen));
        }
    }
    return 0;
}

void CMainFrame::PutOnClipboard(std::unique_ptr<SavedShot> shot) {
    // A shot still waiting for the clipboard gives way: the newer one is what the user pastes.
    ::KillTimer(Handle(), CLIPBOARD_RETRY_TIMER);
    ClipboardAttempts = 0;
    const bool prepared = Clipboard.Prepare(*shot);
    shot.reset();  // the formats hold all that is needed of it
    if (!prepared) {
        ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_CLIPBOARD_FAILED, 0);
        return;
    }
    TryClipboard();
}

void CMainFrame::TryClipboard() {
    ++ClipboardAttempts;
    const ShotClipboard::Outcome outcome = Clipboard.TryPut(Handle());
    if (outcome == ShotClipboard::Outcome::Busy && ClipboardAttempts < CLIPBOARD_ATTEMPTS) {
        // A timer, so that the frame goes on answering while it waits. Without one no attempt
        // would ever come, and the user is told now.
        if (::SetTimer(Handle(), CLIPBOARD_RETRY_TIMER, CLIPBOARD_RETRY_MILLISECONDS, nullptr) !=
            0) {
            return;
        }
    }
    ::KillTimer(Handle(), CLIPBOARD_RETRY_TIMER);
    if (outcome != ShotClipboard::Outcome::Copied) {
        Clipboard.Drop();
        ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_CLIPBOARD_FAILED, 0);
    }
}

void CMainFrame::OnClipboardRetryTimer() {
    if (Clipboard.IsWaiting() && !ShutDownDone) {
        TryClipboard();
    } else {
        ::KillTimer(Handle(), CLIPBOARD_RETRY_TIMER);
    }
}
