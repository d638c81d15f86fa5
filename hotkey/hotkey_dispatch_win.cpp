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
#include "hotkey/hotkey_press.h"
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
    void RequestShot() override { requests_.RequestForSeries(); }

  private:
    ShotRequests& requests_;
};

bool ForegroundWindowVisible() {
    HWND foreground = ::GetForegroundWindow();
    return foreground != nullptr && ::IsWindowVisible(foreground);
}

bool PresetRegionOnScreen(const Rect& preset) {
    return !IsEmpty(preset) && VisiblePartOfRect(preset);
}

}  // namespace

unsigned HotKeyHeldThreadProc(void* mainFrame) {
    auto* frame = static_cast<CMainFrame*>(mainFrame);
    HeldKeySettings settings;
    {
        fw::ScopeLock lock(frame->SharedSettings().Lock());
        settings = HeldKeySettingsFor(frame->SharedSettings().Values(), frame->HeldHotKeyId);
    }
    WindowsHeldKeyPlatform platform(frame->Requests);
    RunHeldKeyLoop(settings, platform);
    frame->Requests.EndSeries();
    // Shutdown waits for this flag; nothing of the frame may be touched after it.
    frame->ContinuousThreadRunning.store(0);
    return 0;
}

void CMainFrame::OnHotKey(int hotKeyId) {
    static std::atomic<int32_t> entries{0};
    CSkipRecursiveObject guard(entries);
    if (!guard.IsFirst()) {
        return;
    }

    // The UI thread is the one that changes the settings, so it reads them without the lock.
    Settings& values = SharedSettings().Values();
    HotKeyPressState state;
    state.HotKeyId = hotKeyId;
    state.SeriesRunning = ContinuousThreadRunning.load() != 0;
    state.OverlayOpen = CoverWindowOpen != 0;
    state.ShuttingDown = ShutDownDone;
    state.SetRangeOnNextHotKey = values.SetRangeOnNextHotKey != 0;
    state.MenuRange = values.ScreenShotRange;
    state.Continuous = values.Continuous != 0;
    const HotKeyPress press = DecideHotKeyPress(state);

    switch (press.Action) {
        case PressAction::Nothing:
            return;
        case PressAction::SetPreset:
            OpenRegionOverlay(COVER_MODE_SET_PRESET, values.SSRect);
            values.SetRangeOnNextHotKey = 0;
            UpdateTrayIcon();
            return;
        case PressAction::ChooseRegion:
            if (PrepareSaveFolder()) {
                OpenRegionOverlay(COVER_MODE_SHOOT, Rect{});
            }
            return;
        case PressAction::Shot:
        case PressAction::Series:
            break;
    }

    // The warning does not stop the request: the capture then finds nothing to save.
    if (const int32_t notice = PressWarning(press.Range, ForegroundWindowVisible(),
                                            PresetRegionOnScreen(values.SSRect))) {
        ::PostMessageW(Handle(), WM_APP_NOTICE, static_cast<WPARAM>(notice), 0);
    }
    // Only a press that captures takes the program's notice down: one whose folder is refused
    // captures nothing, and its failure notice is for the user to see.
    if (!PrepareSaveFolder()) {
        return;
    }
    if (press.Action == PressAction::Shot) {
        Requests.Press(TakeDownNotices());
        Requests.Request(press.Range);
        return;
    }
    // The press clears the screen of the program's notice for the series' first shot. A notice
    // that rises while the key is held (a failure of the series) stays: the user is to see it
    // while holding.
    Requests.Press(TakeDownNotices());
    // The series' requests carry it to its shots, so that the clipboard takes only its last
    // shot, when it is over.
    LastSeriesNumber = LastSeriesNumber == UINT32_MAX ? NO_SERIES + 1 : LastSeriesNumber + 1;
    Requests.BeginSeries(
        std::make_shared<ShotSeries>(Handle(), LastSeriesNumber, values.CopyToClipboard != 0,
                                     values.ShowBalloonOnSave != 0),
        press.Range);
    // The thread watches the keys of the hotkey that started it.
    HeldHotKeyId = hotKeyId;
    ContinuousThreadRunning.store(1);
    if (!fw::BeginThread(HotKeyHeldThreadProc, this, THREAD_PRIORITY_NORMAL)) {
        // No thread will clear the flag: every later press would be ignored and shutdown
        // would wait for ever.
        ContinuousThreadRunning.store(0);
        Requests.EndSeries();
        ScreenCopied();  // no shot comes: the notices need not wait
    }
}
