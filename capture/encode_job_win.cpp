// The encoder jobs: each writes one image into its shot file on a thread of its own and
// reports the result to the frame.
#include "capture/encode_job_win.h"

#include <windows.h>
#include <mmsystem.h>
#include <shlobj.h>

#include <memory>
#include <new>
#include <utility>

#include "capture/image_pixels_win.h"
#include "capture/saved_shot_win.h"
#include "encode/file_sink_win.h"
#include "encode/image_encoding_win.h"
#include "encode/png_file_win.h"
#include "framework/gdiplus_win.h"
#include "framework/thread_win.h"
#include "resources/resource.h"
#include "shots/shot_file_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

// The job's image as a PNG by our own writer, which is several times faster than GDI+'s. A
// shot for the clipboard keeps the pixels and the file's bytes.
bool SavePng(EncodeJob& job, ShotFile& file, SavedShot* copy) {
    ImagePixels pixels(job.Image.get());
    // The screen-format image is no longer needed; let it go before the slow encoding.
    job.Image.reset();
    const bool written =
        pixels.Rows().Top != nullptr &&
        WritePngFile(pixels.Rows(), file.Handle(), copy ? &copy->PngBytes : nullptr);
    if (copy != nullptr) {
        copy->Pixels = std::move(pixels);
    }
    return written;
}

// The job's image through GDI+ with the job's encoder; every GDI+ object is gone on return.
bool SaveWithGdiplus(EncodeJob& job, ShotFile& file) {
    const CBMDC* image = job.Image.get();
    fw::UniqueGdipBitmap bitmap =
        image != nullptr ? CopyTo24BitBitmap(image->MemoryDC, image->Width, image->Height)
                         : fw::UniqueGdipBitmap();
    job.Image.reset();
    FileSink sink(file.Handle());
    return bitmap && SaveBitmap(bitmap.get(), job.EncoderClsid, sink);
}

// What the clipboard keeps of a shot that is for the clipboard, made before the job lets its
// image go. Without memory for it the file is still saved; only the clipboard goes without.
std::unique_ptr<SavedShot> ShotForClipboard(const EncodeJob& job, bool png) {
    if (!job.Clipboard) {
        return nullptr;
    }
    std::unique_ptr<SavedShot> copy(new (std::nothrow) SavedShot{job.Clipboard->Tag, {}, {}});
    // The PNG writer hands on the very pixels it encodes; GDI+ takes them its own way.
    if (copy && !png) {
        copy->Pixels = ImagePixels(job.Image.get());
    }
    return copy;
}

// Writes the job's file and reports it.
void WriteShot(EncodeJob& job, HWND window) {
    // Whatever fails, the temporary file goes with `file`, and a file that was there under the
    // shot name before is left as it was.
    ShotFile file(job.Path);
    const bool png = job.EncoderClsid == &job.Owner->PngEncoderClsid;
    std::unique_ptr<SavedShot> copy = ShotForClipboard(job, png);
    const bool saved = file.IsOpen() &&
                       (png ? SavePng(job, file, copy.get()) : SaveWithGdiplus(job, file)) &&
                       file.Commit(job.CaptureTime);
    if (!saved) {
        ::PostMessageW(window, WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        return;
    }
    PostShotSaved(window, std::move(copy));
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
