// The overlay's result: either the new preset region or one shot cut from the frozen desktop.
#include <windows.h>

#include <memory>
#include <utility>

#include "app/settings_host_win.h"
#include "capture/bmdc_win.h"
#include "capture/clipboard_ticket_win.h"
#include "capture/encode_job_win.h"
#include "overlay/region_choice_win.h"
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
// what the user saw while choosing.
ImagePtr CutRegion(const CBMDC& frozen, const Rect& region) {
    const int width = Width(region);
    const int height = Height(region);
    auto image = std::make_shared<CBMDC>();
    image->Create(width, height);
    // A copy that fails leaves an image the encoder job cannot save; it reports the failure.
    ::BitBlt(image->MemoryDC, 0, 0, width, height, frozen.MemoryDC, region.left, region.top,
             SRCCOPY);
    return image;
}

}  // namespace

LRESULT CMainFrame::OnRegionChosen(WPARAM mode, LPARAM lParam) {
    // Whatever follows, hotkey presses are served again.
    CoverWindowOpen = 0;

    const auto* choice = reinterpret_cast<const RegionChoice*>(lParam);
    if (choice == nullptr || choice->Chosen == 0) {
        return 0;
    }
    const auto coverMode = static_cast<int32_t>(static_cast<INT_PTR>(mode));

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
    auto* job = new EncodeJob();
    job->Owner = this;
    job->CaptureTime = choice->CaptureTime;
    job->Path = NextShotPath(values.SSFormat);
    job->Image = std::move(image);
    // A region shot is a single shot: the continuous-mode silence does not apply.
    job->Beep = values.BeepOnSuccess;
    job->EncoderClsid = IsJpegFormat(values.SSFormat) ? &JpegEncoderClsid : &PngEncoderClsid;
    job->Clipboard =
        ClipboardTicketFor(*this, nullptr, values.CopyToClipboard, values.ShowBalloonOnSave);

    // No time-out and no quit watch: while every encoder slot is busy the UI thread waits here
    // for one to come free.
    ::WaitForSingleObject(EncoderSemaphore.Get(), INFINITE);
    StartEncodeJob(job);
    return 0;
}
