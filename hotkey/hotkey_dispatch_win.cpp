#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "capture/capture_sources_win.h"
#include "capture/shot_series_win.h"
#include "framework/sync_win.h"
#include "framework/thread_win.h"
#include "geometry/rect.h"
#include "hotkey/held_key_loop.h"
#include "hotkey/held_key_thread_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"
#include "tray/skip_recursive_object.h"

// The core's names of the modifier flags and keys are the platform's values.
static_assert(HOTKEY_MOD_ALT == MOD_ALT && HOTKEY_MOD_CONTROL == MOD_CONTROL &&
              HOTKEY_MOD_SHIFT == MOD_SHIFT);
static_assert(HOTKEY_VK_SHIFT == VK_SHIFT && HOTKEY_VK_CONTROL == VK_CONTROL &&
              HOTKEY_VK_MENU == VK_MENU);

namespace {

class WindowsHeldKeyPlatform : public HeldKeyPlatform {
  public:
    explicit WindowsHeldKeyPlatform(ShotRequests& requests) : requests_(requests) {}

    uint32_t TickCount() override { return ::GetTickCount(); }
    bool IsKeyDown(int32_t virtualKey) override {
        return (static_cast<USHORT>(::GetAsyncKeyState(virtualKey)) & 0x8000) != 0;
    }
    void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
    void RequestShot() override { requests_.Request(); }

  private:
    ShotRequests& requests_;
};

}  // namespace

unsigned HotKeyHeldThreadProc(void* mainFrame) {
    auto* frame = static_cast<CMainFrame*>(mainFrame);
    const Settings& values = frame->SharedSettings().Values();
    HeldKeySettings settings;
    {
        fw::ScopeLock lock(frame->SharedSettings().Lock());
        settings.IntervalMilliseconds = static_cast<uint32_t>(values.ContinuousInerval);
        settings.VirtualKey = values.HotKeyVKey;
        settings.Modifiers = values.HotKeyModifier;
    }
    WindowsHeldKeyPlatform platform(frame->Requests);
    RunHeldKeyLoop(settings, platform);
    frame->Requests.EndSeries();
    // Shutdown waits for this flag; nothing of the frame may be touched after it.
    frame->ContinuousThreadRunning.store(0);
    return 0;
}

void CMainFrame::OnHotKey() {
    static std::atomic<int32_t> entries{0};
    CSkipRecursiveObject guard(entries);
    if (!guard.IsFirst()) {
        return;
    }
    // The platform repeats the hotkey while it is held; a series or an open overlay owns it.
    // A press that was queued before the shutdown starts nothing that nobody would wait for.
    if (ContinuousThreadRunning.load() != 0 || CoverWindowOpen != 0 || ShutDownDone) {
        return;
    }

    // The UI thread is the one that changes the settings, so it reads them without the lock.
    Settings& values = SharedSettings().Values();
    if (values.SetRangeOnNextHotKey != 0) {
        OpenRegionOverlay(COVER_MODE_SET_PRESET, values.SSRect);
        values.SetRangeOnNextHotKey = 0;
        UpdateTrayIcon();
        return;
    }

    switch (values.ScreenShotRange) {
        case RANGE_ASK_EACH_TIME:
            if (PrepareSaveFolder()) {
                OpenRegionOverlay(COVER_MODE_SHOOT, Rect{});
            }
            return;
        case RANGE_ACTIVE_WINDOW: {
            HWND foreground = ::GetForegroundWindow();
            if (foreground == nullptr || !::IsWindowVisible(foreground)) {
                ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_ACTIVATE_WINDOW, 0);
            }
            break;
        }
        case RANGE_PRESET:
            if (IsEmpty(values.SSRect) || !VisiblePartOfRect(values.SSRect)) {
                ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_SET_RANGE, 0);
            }
            break;
        default:
            break;
    }

    // The warnings above do not stop the request: the capture then finds nothing to save.
    if (values.Continuous != 0) {
        if (ContinuousThreadRunning.load() == 0 && PrepareSaveFolder()) {
            // The press clears the screen of the program's notice for the series' first shot.
            // A notice that rises while the key is held (a failure of the series) stays: the
            // user is to see it while holding.
            Requests.Press(TakeDownNotices());
            // The series' requests carry it to its shots, so that the clipboard takes only its
            // last shot, when it is over.
            LastSeriesNumber =
                LastSeriesNumber == UINT32_MAX ? NO_SERIES + 1 : LastSeriesNumber + 1;
            Requests.BeginSeries(std::make_shared<ShotSeries>(Handle(), LastSeriesNumber,
                                                              values.CopyToClipboard != 0,
                                                              values.ShowBalloonOnSave != 0));
            ContinuousThreadRunning.store(1);
            if (!fw::BeginThread(HotKeyHeldThreadProc, this, THREAD_PRIORITY_NORMAL)) {
                // No thread will clear the flag: every later press would be ignored and
                // shutdown would wait for ever.
                ContinuousThreadRunning.store(0);
                Requests.EndSeries();
                ScreenCopied();  // no shot comes: the notices need not wait
            }
        }
    } else if (PrepareSaveFolder()) {
        // Only a press that captures takes the program's notice down: one whose folder is
        // refused captures nothing, and its failure notice is for the user to see.
        Requests.Press(TakeDownNotices());
        Requests.Request();
    }
}
