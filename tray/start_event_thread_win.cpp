#include <windows.h>

#include "framework/sync_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

// Each signal of the start event (a further start of the program) becomes one in-the-tray
// notice. The quit event is tested before posting, so that the thread never posts to a frame
// that is being destroyed; the frame also waits for this thread before it goes.
unsigned CMainFrame::StartEventThreadProc(void* mainFrame) {
    auto* frame = static_cast<CMainFrame*>(mainFrame);
    SettingsHost& settings = frame->SharedSettings();
    HANDLE handles[] = {frame->StartEvent, frame->QuitEvent.Get()};
    for (;;) {
        DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (result != WAIT_OBJECT_0) {
            break;
        }
        int32_t showBalloon = 0;
        {
            fw::ScopeLock lock(settings.Lock());
            showBalloon = settings.Values().ShowBalloonOnStartup;
        }
        if (showBalloon != 0 && ::WaitForSingleObject(frame->QuitEvent.Get(), 0) == WAIT_TIMEOUT) {
            ::PostMessageW(frame->Handle(), WM_APP_NOTICE, NOTICE_IN_TRAY, 0);
        }
    }
    frame->StartEventThreadEnded.store(1);
    return 0;
}
