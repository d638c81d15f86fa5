// The capture worker, which turns each request into an image and a file name and hands both
// to an encoder job.
#include "capture/capture_worker_win.h"

#include <windows.h>

#include <memory>

#include "app/settings_host_win.h"
#include "capture/bmdc_win.h"
#include "capture/capture_sources_win.h"
#include "capture/clipboard_ticket_win.h"
#include "capture/encode_job_win.h"
#include "capture/rect.h"
#include "capture/shot_choices.h"
#include "capture/shot_series_win.h"
#include "framework/sync_win.h"
#include "tray/main_frame_win.h"

namespace {

// What one request needs from the settings, copied at once so the UI thread may change them
// while the worker captures.
struct ShotSettings {
    int32_t Range = RANGE_DESKTOP;
    int32_t Beep = 0;
    int32_t Format = FORMAT_PNG;
    Rect Preset;
    int32_t CopyToClipboard = 0;
    int32_t ShowBalloonOnSave = 0;
};

ShotSettings CopyShotSettings(SettingsHost& settings) {
    fw::ScopeLock lock(settings.Lock());
    const Settings& values = settings.Values();
    ShotSettings copy;
    copy.Range = values.ScreenShotRange;
    copy.Beep = ShotBeep(values.BeepOnSuccess, values.Continuous, values.NoBeepOnContinuous);
    copy.Format = values.SSFormat;
    copy.Preset = values.SSRect;
    copy.CopyToClipboard = values.CopyToClipboard;
    copy.ShowBalloonOnSave = values.ShowBalloonOnSave;
    return copy;
}

ImagePtr Capture(const ShotSettings& settings) {
    switch (CaptureSourceForRange(settings.Range)) {
        case CaptureSource::CursorMonitor:
            return CaptureCursorMonitor();
        case CaptureSource::ActiveWindow:
            return CaptureActiveWindow();
        case CaptureSource::PresetRect:
            return CaptureRect(settings.Preset);
        case CaptureSource::Desktop:
            break;
    }
    return CaptureDesktop();
}

// True when the first handle was signalled; the second, or a failed wait, means stop.
bool WaitForFirstOf(HANDLE wanted, HANDLE quit) {
    const HANDLE handles[] = {wanted, quit};
    return ::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

}  // namespace

unsigned CaptureThreadProc(void* mainFrame) {
    auto* frame = static_cast<CMainFrame*>(mainFrame);
    while (WaitForFirstOf(frame->CaptureRequestEvent.Get(), frame->QuitEvent.Get())) {
        // Taken at once, before the capture: requests made from now on are for the next shot.
        std::shared_ptr<ShotSeries> series = frame->Requests.Take();
        const ShotSettings settings = CopyShotSettings(frame->SharedSettings());
        ImagePtr image = Capture(settings);
        if (!image) {
            continue;  // nothing to save; the hotkey handler has already warned
        }

        auto job = std::make_unique<EncodeJob>();
        job->Owner = frame;
        ::GetSystemTimeAsFileTime(&job->CaptureTime);
        // The number is taken now, so file numbers follow the order of capture.
        job->Path = frame->NextShotPath(settings.Format);
        job->Image = image;
        job->Beep = settings.Beep;
        job->EncoderClsid =
            IsJpegFormat(settings.Format) ? &frame->JpegEncoderClsid : &frame->PngEncoderClsid;
        job->Clipboard = ClipboardTicketFor(*frame, std::move(series), settings.CopyToClipboard,
                                            settings.ShowBalloonOnSave);

        // While every encoder is busy the worker holds this one image and takes no request, so
        // continuous shooting skips shots instead of piling images up in memory.
        if (!WaitForFirstOf(frame->EncoderSemaphore.Get(), frame->QuitEvent.Get())) {
            break;  // the job goes with its image
        }
        StartEncodeJob(job.release());
        image.reset();
    }
    frame->CaptureThreadEnded.store(1);
    return 0;
}
