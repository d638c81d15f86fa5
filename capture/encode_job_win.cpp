// The encoder jobs: each writes one image into its shot file on a thread of its own and
// reports the result to the frame.
#include "capture/encode_job_win.h"

#include <windows.h>
#include <mmsystem.h>
#include <shlobj.h>

#include <memory>
#include <new>
#include <utility>

#include "capture/frame_messages.h"
#include "capture/image_pixels_win.h"
#include "capture/saved_shot_win.h"
#include "capture/shot_engine_win.h"
#include "encode/jpeg_file_win.h"
#include "encode/png_file_win.h"
#include "framework/thread_win.h"
#include "resources/resource.h"
#include "shots/shot_file_win.h"

namespace {

// The job's image by the program's own writers, PNG on zlib and JPEG on libjpeg-turbo, both in
// bands side by side and several times faster than GDI+'s; neither needs GDI+. A shot for the
// clipboard keeps the pixels and, for a PNG, the file's bytes.
bool SaveImage(EncodeJob& job, ShotFile& file, SavedShot* copy) {
    const bool jpeg = IsJpegFormat(job.Format);
    // The writers read the image's own rows; the pixels hold it until they are done, or the
    // clipboard has what it needs of them.
    ImagePixels pixels(std::move(job.Image));
    if (pixels.Rows().Top == nullptr) {
        return false;
    }
    const bool written =
        jpeg ? WriteJpegFile(pixels.Rows(), file.Handle())
             : WritePngFile(pixels.Rows(), file.Handle(), copy ? &copy->PngBytes : nullptr);
    if (copy != nullptr) {
        copy->Pixels = std::move(pixels);
    }
    return written;
}

// What the clipboard and the saved notice get of a shot that has a ticket: the writers hand the
// clipboard the very pixels they encode, the notice gets the path. Without memory for it the
// file is still saved; only the clipboard and the notice go without.
std::unique_ptr<SavedShot> SavedShotFor(const EncodeJob& job) {
    if (!job.Ticket) {
        return nullptr;
    }
    std::unique_ptr<SavedShot> shot(new (std::nothrow) SavedShot);
    if (shot) {
        shot->Tag = job.Ticket->Tag;
        shot->ForClipboard = job.Ticket->Copy;
        shot->ForNotice = job.Ticket->Notice;
        if (shot->ForNotice) {
            shot->Path = job.Path;
        }
    }
    return shot;
}

// Writes the job's file and reports it.
void WriteShot(EncodeJob& job, HWND window, SavedShots& queue) {
    // Whatever fails, the temporary file goes with `file`, and a file that was there under the
    // shot name before is left as it was.
    ShotFile file(job.Path);
    std::unique_ptr<SavedShot> copy = SavedShotFor(job);
    const bool saved = file.IsOpen() &&
                       SaveImage(job, file, copy && copy->ForClipboard ? copy.get() : nullptr) &&
                       file.Commit(job.CaptureTime);
    if (!saved) {
        ::PostMessageW(window, WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        return;
    }
    PostShotSaved(window, queue, std::move(copy));
    if (job.Beep != 0) {
        ::PlaySoundW(MAKEINTRESOURCEW(IDR_SHOT_SOUND), ::GetModuleHandleW(nullptr),
                     SND_RESOURCE | SND_ASYNC);
    }
    ::SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, job.Path.c_str(), nullptr);
}

}  // namespace

unsigned EncodeThreadProc(void* parameter) {
    auto* job = static_cast<EncodeJob*>(parameter);
    ShotEngine* owner = job->Owner;
    WriteShot(*job, owner->ReportWindow(), owner->SavedShotQueue);
    delete job;

    // Last, because shutdown shuts GDI+ down and deletes the frame once the count is 0.
    ::ReleaseSemaphore(owner->EncoderSemaphore.Get(), 1, nullptr);
    owner->RunningEncoders.fetch_sub(1);
    return 0;
}

void StartEncodeJob(EncodeJob* job) {
    ShotEngine* owner = job->Owner;
    owner->RunningEncoders.fetch_add(1);
    if (!fw::BeginThread(EncodeThreadProc, job, THREAD_PRIORITY_BELOW_NORMAL)) {
        // The shot is lost, and the user hears of it as of a failed save. Shutdown waits for
        // the count to reach 0, and the unit would be lost for good.
        delete job;
        ::PostMessageW(owner->ReportWindow(), WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        ::ReleaseSemaphore(owner->EncoderSemaphore.Get(), 1, nullptr);
        owner->RunningEncoders.fetch_sub(1);
    }
}
