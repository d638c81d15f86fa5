// The capture worker, which turns each request into an image and a file name and hands both
// to an encoder job.
#include "capture/capture_worker_win.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <utility>

#include "capture/bmdc_win.h"
#include "capture/capture_sources_win.h"
#include "capture/encode_job_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "capture/shot_choices.h"
#include "capture/shot_engine_win.h"
#include "capture/shot_series_win.h"
#include "framework/dpi_awareness_win.h"
#include "framework/sync_win.h"
#include "framework/thread_win.h"
#include "geometry/rect.h"
#include "settings/settings_host_win.h"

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

// The range is the request's; a wake without one takes the range the menu holds now.
ShotSettings CopyShotSettings(SettingsHost& settings, std::optional<int32_t> range) {
    fw::ScopeLock lock(settings.Lock());
    const Settings& values = settings.Values();
    ShotSettings copy;
    copy.Range = range.value_or(values.ScreenShotRange);
    copy.Beep = ShotBeep(values.BeepOnSuccess, values.Continuous, values.NoBeepOnContinuous);
    copy.Format = values.SSFormat;
    copy.Preset = values.SSRect;
    copy.CopyToClipboard = values.CopyToClipboard;
    copy.ShowBalloonOnSave = values.ShowBalloonOnSave;
    return copy;
}

// Into one of the engine's kept targets. While every target is still read (by encoders, or the
// clipboard's copy of a shot) the worker waits here for one, as it waits for an encoder below.
ImagePtr Capture(const ShotSettings& settings, ShotEngine& engine) {
    const ImageSource target = [&engine](int width, int height) {
        return engine.CaptureTargets.Take(width, height, engine.QuitEvent.Get());
    };
    switch (CaptureSourceForRange(settings.Range)) {
        case CaptureSource::CursorMonitor:
            return CaptureCursorMonitor(target);
        case CaptureSource::ActiveWindow:
            return CaptureActiveWindow(target);
        case CaptureSource::PresetRect:
            return CaptureRect(settings.Preset, target);
        case CaptureSource::Desktop:
            break;
    }
    return CaptureDesktop(nullptr, target);
}

// The thread's parameter is the very ShotEngine* that StartCaptureWorker hands it.
unsigned CaptureThreadProc(void* engine) {
    RunCaptureWorker(*static_cast<ShotEngine*>(engine));
    return 0;
}

// True when the first handle was signalled; the second, or a failed wait, means stop.
bool WaitForFirstOf(HANDLE wanted, HANDLE quit) {
    const HANDLE handles[] = {wanted, quit};
    return ::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

}  // namespace

void RunCaptureWorker(ShotEngine& engine) {
    // Monitors, cursor, window frames and the copy from the screen all in physical pixels, for
    // the worker's whole life.
    const fw::PerMonitorDpiScope physicalPixels;
    while (WaitForFirstOf(engine.CaptureRequestEvent.Get(), engine.QuitEvent.Get())) {
        // Taken at once, before the capture: requests made from now on are for the next shot.
        ShotRequest request = engine.Requests.Take();
        const ShotSettings settings = CopyShotSettings(engine.SharedSettings(), request.Range);
        ImagePtr image = Capture(settings, engine);
        if (!image) {
            // Nothing to save (the hotkey handler has already warned), or quitting while
            // waiting for a target, which the loop's wait sees.
            continue;
        }

        auto job = std::make_unique<EncodeJob>();
        job->Owner = &engine;
        ::GetSystemTimeAsFileTime(&job->CaptureTime);
        // The number is taken now, so file numbers follow the order of capture. The job holds
        // its prefix while it waits for an encoder: a folder changed meanwhile and changed back
        // cannot take that prefix again and number from the files on disk, where this shot is
        // not yet.
        ShotName name = engine.NextShotName(settings.Format);
        job->Path = std::move(name.Path);
        job->PrefixLock = std::move(name.Prefix);
        job->Image = image;
        job->Beep = settings.Beep;
        job->Format = settings.Format;
        job->Ticket = SavedShotTicketFor(engine, std::move(request.Series),
                                         settings.CopyToClipboard, settings.ShowBalloonOnSave);

        // While every encoder is busy the worker holds this one image and takes no request, so
        // continuous shooting skips shots instead of piling images up in memory.
        if (!WaitForFirstOf(engine.EncoderSemaphore.Get(), engine.QuitEvent.Get())) {
            break;  // the job goes with its image
        }
        StartEncodeJob(job.release());
        image.reset();
    }
    engine.CaptureThreadEnded.store(1);
}

void StartCaptureWorker(ShotEngine& engine) {
    engine.CaptureThreadEnded.store(0);
    if (!fw::BeginThread(CaptureThreadProc, &engine, THREAD_PRIORITY_NORMAL)) {
        engine.CaptureThreadEnded.store(1);
    }
}
