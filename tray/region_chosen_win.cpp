// The overlay's result: either the new preset region or one shot cut from the frozen desktop.
#include <windows.h>

#include <memory>
#include <cstdint>
#include <optional>
#include <utility>

#include "capture/bmdc_win.h"
#include "capture/encode_job_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "framework/dpi_awareness_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "overlay/region_choice_win.h"
#include "settings/settings_host_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

namespace names = settings_names;

void StorePresetRegion(SettingsHost& settings, const Rect& region) {
    Settings& values = settings.Values();
    fw::ScopeLock lock(settings.Lock());
    values.SSRect = region;
    values.ScreenShotRange = RANGE_PRESET;
    ProfileStore& store = settings.Store();
    store.WriteProfileInt(names::Section, names::SSRectLeft, region.left);
    store.WriteProfileInt(names::Section, names::SSRectTop, region.top);
    store.WriteProfileInt(names::Section, names::SSRectRight, region.right);
    store.WriteProfileInt(names::Section, names::SSRectBottom, region.bottom);
    store.WriteProfileInt(names::Section, names::ScreenShotRange, RANGE_PRESET);
}

// The cut is a copy of the frozen picture, not a new look at the screen, so the shot shows
// what the user saw while choosing. Both are new images, not the capture worker's kept
// targets: they are made on this thread, which must never wait for a target, since the newest
// shot of a series kept for the clipboard is let go only here; and a region shot is a single
// shot, whose one new image a series does not repeat. Null when the cut cannot be made whole.
ImagePtr CutRegion(const CBMDC& frozen, const Rect& region) {
    const int width = Width(region);
    const int height = Height(region);
    auto image = std::make_shared<CBMDC>();
    if (!image->Create(width, height) ||
        !::BitBlt(image->MemoryDC, 0, 0, width, height, frozen.MemoryDC, region.left, region.top,
                  SRCCOPY) ||
        !::GdiFlush()) {  // the encoder reads the pixels in place, on its own thread
        return nullptr;
    }
    return image;
}

}  // namespace

void CMainFrame::OpenRegionOverlay(int32_t mode, const Rect& initialRect) {
    if (CoverWindowOpen != 0) {
        return;  // one overlay at a time, also while it waits to open
    }
    // The frozen desktop is a capture: the program's own notice leaves the screen first. The
    // UI thread does not sleep meanwhile; a timer opens the overlay.
    const uint64_t clean = TakeDownNotices();
    const uint64_t now = ::GetTickCount64();
    if (clean > now) {
        PendingCover = PendingCoverOpen{mode, initialRect};
        CoverWindowOpen = 1;
        ::SetTimer(Handle(), COVER_OPEN_TIMER, static_cast<UINT>(clean - now), nullptr);
        return;
    }
    OpenCoverNow(mode, initialRect);
}

void CMainFrame::OnCoverOpenTimer() {
    ::KillTimer(Handle(), COVER_OPEN_TIMER);
    const std::optional<PendingCoverOpen> pending = std::exchange(PendingCover, std::nullopt);
    CoverWindowOpen = 0;
    if (pending && !ShutDownDone) {
        OpenCoverNow(pending->Mode, pending->InitialRect);
    }
}

void CMainFrame::OpenCoverNow(int32_t mode, const Rect& initialRect) {
    OpenCoverSlot = std::make_shared<RegionChoiceSlot>(mode);
    // The overlay owns itself once created; it reports the region with WM_REGION_CHOSEN, which
    // may come before Open returns when the window fails on its way up.
    auto* cover = new CDesktopCoverWnd(Handle(), OpenCoverSlot, initialRect);
    const bool opened = cover->Open();
    CoverWindowOpen = opened && OpenCoverSlot ? 1 : 0;
    if (CoverWindowOpen == 0) {
        OpenCoverSlot.reset();
    }
    // The desktop is frozen (or could not be): notices may show again.
    ScreenCopied();
}

LRESULT CMainFrame::OnRegionChosen(WPARAM mode) {
    // The choice is in the overlay's physical pixels; so is the preset it may become.
    const fw::PerMonitorDpiScope physicalPixels;
    // Only the report of the overlay the frame opened, in its mode, once it has closed: any
    // other is a message that the frame did not ask for, and changes nothing.
    if (!OpenCoverSlot || static_cast<INT_PTR>(mode) != OpenCoverSlot->Mode()) {
        return 0;
    }
    const std::optional<RegionChoice> choice = OpenCoverSlot->Take();
    if (!choice) {
        return 0;
    }
    // Whatever follows, hotkey presses are served again.
    OpenCoverSlot.reset();
    CoverWindowOpen = 0;
    if (choice->Chosen == 0) {
        return 0;
    }
    const int32_t coverMode = static_cast<int32_t>(static_cast<INT_PTR>(mode));

    if (coverMode == COVER_MODE_SET_PRESET) {
        StorePresetRegion(SharedSettings(), choice->ScreenRect);
        UpdateTrayIcon();  // the tooltip names the range
        return 0;
    }
    // After the shutdown no encoder may start: nobody would wait for it.
    if (coverMode != COVER_MODE_SHOOT || !choice->Image || ShutDownDone) {
        return 0;
    }

    Settings& values = SharedSettings().Values();
    ImagePtr image = CutRegion(*choice->Image, choice->ImageRect);
    if (!image) {
        // Nothing is written of a cut that is not whole; the user hears of it as of a failed
        // save.
        ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        return 0;
    }
    auto* job = new EncodeJob();
    job->Owner = this;
    job->CaptureTime = choice->CaptureTime;
    ShotName name = NextShotName(values.SSFormat);
    job->Path = std::move(name.Path);
    job->PrefixLock = std::move(name.Prefix);
    job->Image = std::move(image);
    // A region shot is a single shot: the continuous-mode silence does not apply.
    job->Beep = values.BeepOnSuccess;
    job->Format = values.SSFormat;
    job->Ticket =
        SavedShotTicketFor(*this, nullptr, values.CopyToClipboard, values.ShowBalloonOnSave);

    // No time-out and no quit watch: while every encoder slot is busy the UI thread waits here
    // for one to come free.
    ::WaitForSingleObject(EncoderSemaphore.Get(), INFINITE);
    StartEncodeJob(job);
    return 0;
}
