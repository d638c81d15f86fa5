// PLACEHOLDER: replaced by the capture worker and encoder jobs.
#include "capture/capture_worker_win.h"

#include <windows.h>

#include "tray/main_frame_win.h"

unsigned CaptureThreadProc(void* mainFrame) {
    auto* frame = static_cast<CMainFrame*>(mainFrame);
    ::WaitForSingleObject(frame->QuitEvent.Get(), INFINITE);
    frame->CaptureThreadEnded.store(1);
    return 0;
}

unsigned EncodeThreadProc(void*) { return 0; }
