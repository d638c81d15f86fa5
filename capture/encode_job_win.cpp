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
#include "encode/jpeg_file_win.h"
#include "encode/png_file_win.h"
#include "framework/thread_win.h"
#include "resources/resource.h"
#include "shots/shot_file_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

// The job's image by the program's own writers, PNG on zlib and JPEG on libjpeg-turbo, both in
// bands side by side and several times faster than GDI+'s. The frame's encoder slot that the job
// names tells the format. Neither writer needs GDI+, so a slot whose GDI+ encoder was not found at
// start-up writes all the same; a job that names no slot of its frame has no encoder and fails.
// A shot for the clipboard keeps the pixels and, for a PNG, the file's bytes.
bool SaveImage(EncodeJob& job, ShotFile& file, SavedShot* copy) {
    const bool png = job.EncoderClsid == &job.Owner->PngEncoderClsid;
    const bool jpeg = job.EncoderClsid == &job.Owner->JpegEncoderClsid;
    if (!png && !jpeg) {
        return false;
    }
    ImagePixels pixels(job.Image.get());
    // The screen-format image is no longer needed; let it go before the slow encoding.
    job.Image.reset();
    if (pixels.Rows().Top == nullptr) {
        return false;
    }
    const bool written =
        png ? WritePngFile(pixels.Rows(), file.Handle(), copy ? &copy->PngBytes : nullptr)
            : WriteJpegFile(pixels.Rows(), file.Handle());
    if (copy != nullptr) {
        copy->Pixels = std::move(pixels);
    }
    return written;
}

// What the clipboard keeps of a shot that is for the clipboard: the writers hand on the very
// pixels they encode. Without memory for it the file is still saved; only the clipboard goes
// without.
std::unique_ptr<SavedShot> ShotForClipboard(const EncodeJob& job) {
    if (!job.Clipboard) {
        return nullptr;
    }
    std::unique_ptr<SavedShot> shot(new (std::nothrow) SavedShot);
    if (shot) {
        shot->Tag = job.Clipboard->Tag;
        shot->ForClipboard = job.Clipboard->Copy;
        shot->ForNotice = job.Clipboard->Notice;
        if (shot->ForNotice) {
            shot->Path = job.Path;
        }
    }
    return shot;
}

// Writes the job's file and reports it.
void WriteShot(EncodeJob& job, HWND window) {
    // Whatever fails, the temporary file goes with `file`, and a file that was there under the
    // shot name before is left as it was.
    ShotFile file(job.Path);
    std::unique_ptr<SavedShot> copy = ShotForClipboard(job);
    const bool saved = file.IsOpen() &&
                       SaveImage(job, file, copy && copy->ForClipboard ? copy.get() : nullptr) &&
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
