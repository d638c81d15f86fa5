// The capture worker, which turns each request into an image and a file name, and the encoder
// jobs, which write the files.
#include "capture/capture_worker_win.h"

#include <windows.h>
#include <mmsystem.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <utility>

#include "app/mirelo_app_win.h"
#include "app/settings.h"
#include "capture/bmdc_win.h"
#include "capture/capture_sources_win.h"
#include "capture/encode_job_win.h"
#include "encode/image_encoding_win.h"
#include "encode/png_file_win.h"
#include "capture/rect.h"
#include "shots/shot_file_win.h"
#include "shots/shot_names.h"
#include "framework/gdiplus_win.h"
#include "framework/sync_win.h"
#include "framework/thread_win.h"
#include "resources/resource.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

// What one request needs from the settings, copied at once so the UI thread may change them
// while the worker captures.
struct ShotSettings {
    int32_t Range = RANGE_DESKTOP;
    int32_t Beep = 0;
    int32_t Format = FORMAT_PNG;
    Rect Preset;
};

ShotSettings CopyShotSettings() {
    CMireloApp& app = App();
    fw::ScopeLock lock(app.SettingsLock);
    ShotSettings copy;
    copy.Range = app.ScreenShotRange;
    copy.Beep = ShotBeep(app.BeepOnSuccess, app.Continuous, app.NoBeepOnContinuous);
    copy.Format = app.SSFormat;
    copy.Preset = app.SSRect;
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
        const ShotSettings settings = CopyShotSettings();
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

namespace {

// The job's image as a PNG by our own writer, which is several times faster than GDI+'s.
bool SavePng(EncodeJob& job, ShotFile& file) {
    const ImagePixels pixels(job.Image.get());
    // The screen-format image is no longer needed; let it go before the slow encoding.
    job.Image.reset();
    return pixels.Rows().Top != nullptr && WritePngFile(pixels.Rows(), file.Handle());
}

// The job's image through GDI+ with the job's encoder; every GDI+ object is gone on return.
bool SaveWithGdiplus(EncodeJob& job, ShotFile& file) {
    fw::UniqueGdipBitmap bitmap = CopyTo24BitBitmap(job.Image.get());
    job.Image.reset();
    return bitmap && SaveBitmap(bitmap.get(), job.EncoderClsid, file);
}

// Writes the job's file and reports it.
void WriteShot(EncodeJob& job, HWND window) {
    // Whatever fails, the temporary file goes with `file`, and a file that was there under the
    // shot name before is left as it was.
    ShotFile file(job.Path);
    const bool png = job.EncoderClsid == &job.Owner->PngEncoderClsid;
    const bool saved = file.IsOpen() && (png ? SavePng(job, file) : SaveWithGdiplus(job, file)) &&
                       file.Commit(job.CaptureTime);
    if (!saved) {
        ::PostMessageW(window, WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        return;
    }
    ::PostMessageW(window, WM_SHOT_SAVED, 0, 0);
    if (job.Beep != 0) {
        ::PlaySoundW(MAKEINTRESOURCEW(IDR_SHOT_SOUND), ::GetModuleHandleW(nullptr),
                     SND_RESOURCE | SND_ASYNC);
    }
    ::SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, job.Path.c_str(), nullptr);
}

}  // namespace

unsigned EncodeThreadProc(void* parameter) {
    auto* job = static_cast<EncodeJob*>(parameter);
    CMainFrame* owner = job->Owner;
    WriteShot(*job, owner->Handle());
    delete job;

    // Last, because shutdown shuts GDI+ down and deletes the frame once the count is 0.
    ::ReleaseSemaphore(owner->EncoderSemaphore.Get(), 1, nullptr);
    owner->RunningEncoders.fetch_sub(1);
    return 0;
}

void StartEncodeJob(EncodeJob* job) {
    CMainFrame* owner = job->Owner;
    owner->RunningEncoders.fetch_add(1);
    if (!fw::BeginThread(EncodeThreadProc, job, THREAD_PRIORITY_BELOW_NORMAL)) {
        // Shutdown waits for the count to reach 0, and the unit would be lost for good.
        delete job;
        ::ReleaseSemaphore(owner->EncoderSemaphore.Get(), 1, nullptr);
        owner->RunningEncoders.fetch_sub(1);
    }
}
