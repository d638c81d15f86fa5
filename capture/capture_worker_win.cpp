// The capture worker, which turns each request into an image and a file name and hands both
// to an encoder job.
#include "capture/capture_worker_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "capture/bmdc_win.h"
#include "capture/capture_sources_win.h"
#include "capture/encode_job_win.h"
#include "capture/frame_messages.h"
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

// True when a request came; quitting, or a failed wait, means stop. Quitting comes first: a
// request that the worker has not taken when the program is told to end has no image yet.
bool WaitForRequest(ShotEngine& engine) {
    const HANDLE handles[] = {engine.QuitEvent.Get(), engine.CaptureRequestEvent.Get()};
    return ::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

// How often the worker looks whether an encoder is still running while it waits for a slot at
// the end.
constexpr DWORD SLOT_LOOK_MILLISECONDS = 10;

// True once one unit of the encoder semaphore is the worker's. A shot that has its image when
// the program is told to end is still written: the encoders that run give their units back as
// their files are done, and shutdown waits for them anyway. With none running no unit comes
// free any more (no encoder at all, or a semaphore that could not be made): the shot goes.
bool WaitForEncoderSlot(ShotEngine& engine) {
    const HANDLE slots = engine.EncoderSemaphore.Get();
    const HANDLE handles[] = {slots, engine.QuitEvent.Get()};
    if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
        return true;
    }
    for (;;) {
        if (::WaitForSingleObject(slots, SLOT_LOOK_MILLISECONDS) == WAIT_OBJECT_0) {
            return true;
        }
        if (engine.RunningEncoders.load() == 0) {
            // The last job gives its unit back before it leaves the count.
            return ::WaitForSingleObject(slots, 0) == WAIT_OBJECT_0;
        }
    }
}

// A press's copy waits until the frame has the program's own notice off the screen.
void WaitUntil(uint64_t notBefore) {
    const uint64_t now = ::GetTickCount64();
    if (notBefore > now) {
        ::Sleep(static_cast<DWORD>(std::min(notBefore - now, LONGEST_COPY_HOLD_MILLISECONDS)));
    }
}

}  // namespace

void RunCaptureWorker(ShotEngine& engine) {
    // Monitors, cursor, window frames and the copy from the screen all in physical pixels, for
    // the worker's whole life.
    const fw::PerMonitorDpiScope physicalPixels;
    while (WaitForRequest(engine)) {
        // Taken at once, before the capture: requests made from now on are for the next shot.
        ShotRequest request = engine.Requests.Take();
        const ShotSettings settings = CopyShotSettings(engine.SharedSettings(), request.Range);
        WaitUntil(request.CopyNotBefore);
        ImagePtr image = Capture(settings, engine);
        if (request.Pressed) {
            // The notices that the frame held back for this copy may show now.
            ::PostMessageW(engine.ReportWindow(), WM_SCREEN_COPIED, 0, 0);
        }
        if (!image) {
            // Nothing to save (the hotkey handler has already warned), or quitting while
            // waiting for a target, which the loop's wait sees.
            continue;
        }
        if (IsFailedCapture(image)) {
            // Nothing is written of it, and it takes no number; a series goes on with the next.
            ::PostMessageW(engine.ReportWindow(), WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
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
        if (!WaitForEncoderSlot(engine)) {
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
