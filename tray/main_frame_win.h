#pragma once
// The hidden main frame: owner of the tray icon, the hotkey, the worker threads and their
// synchronisation objects. Its handlers live in the files of the subsystems they belong to:
//   tray/main_frame_win.cpp           construction, creation, destruction, message table
//   tray/start_event_thread_win.cpp   the thread that turns a further start into a notice
//   tray/tray_icon_win.cpp            tray icon, tooltip, balloons, saved-file flash
//   tray/tray_menu_win.cpp            the tray menu and its commands
//   tray/clipboard_win.cpp            saved shots put on the clipboard
//   tray/saved_notice_win.cpp         the saved notice and clicks on notices
//   hotkey/hotkey_dispatch_win.cpp    the hotkey press
//   tray/range_hotkeys_win.cpp        the keys of the ranges, and those that cannot be had
//   tray/region_chosen_win.cpp        the region overlay and its result
// The save folder and the next shot's path are the ShotEngine's (capture/shot_engine_win.h).

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/saved_shot_win.h"
#include "capture/shot_engine_win.h"
#include "dialogs/hotkey_owner_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"
#include "framework/window_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "overlay/region_choice_win.h"
#include "settings/settings_host_win.h"
#include "tray/clipboard_choice.h"
#include "tray/notice_ledger.h"
#include "tray/notice_throttle.h"
#include "tray/saved_notice.h"
#include "tray/shot_clipboard_win.h"

class CMainFrame : public fw::FrameWindow, public ShotEngine, public HotKeyOwner {
  public:
    // startEvent is signalled by each further start of the program; the application owns it.
    CMainFrame(SettingsHost& settings, HANDLE startEvent);
    ~CMainFrame() override;

    // Creates the hidden frame window; its WM_CREATE handler does the start-up work.
    bool LoadFrame();

    HWND ReportWindow() const override { return Handle(); }

    // The hotkeys as the settings dialogs change them.
    bool IsHotKeyRegistered() const override { return HotKeyRegistered != 0; }
    RangeHotKeyState RangeHotKeyStateOf(int32_t range) const override;
    void ReleaseHotKey() override;
    void RegisterHotKeyAgain() override;

    // Tray icon (tray/tray_icon_win.cpp).
    void ComposeTrayTip(UINT& iconId, std::wstring& text) const;
    void AddTrayIcon();
    void UpdateTrayIcon();
    void ShowBalloon(const std::wstring& text, DWORD infoFlags);
    // Before a capture that may take in the notification area's corner: takes the program's own
    // balloon off the screen when one may be on it, and returns the GetTickCount64 time from
    // which the screen shows none (now, when none may be up: nothing need wait). From now until
    // ScreenCopied, new notices wait, so that none comes up while the capture is made.
    uint64_t TakeDownNotices();
    // The capture that TakeDownNotices made way for is copied: the notices that waited show.
    void ScreenCopied();

    // State shared with the worker threads.
    int32_t HotKeyRegistered = 0;
    // By range value, the outcome of registering the range's key.
    std::array<RangeHotKeyState, RANGE_COUNT> RangeHotKeyStates{};
    int32_t SavedIconShown = 0;
    std::atomic<int32_t> ContinuousThreadRunning{0};
    // The hotkey whose keys the held-key thread watches; set before the thread starts.
    int HeldHotKeyId = 0;
    int32_t CoverWindowOpen = 0;
    // Set until the start-event thread starts, as the capture worker's flag is.
    std::atomic<int32_t> StartEventThreadEnded{1};
    CLSID PngEncoderClsid{};
    CLSID JpegEncoderClsid{};
    // Where the open region overlay leaves its choice; null while no overlay is open.
    std::shared_ptr<RegionChoiceSlot> OpenCoverSlot;
    // The region overlay, made at its first opening and kept, hidden, between openings.
    std::unique_ptr<CDesktopCoverWnd> Cover;
    // Opens the region overlay in this mode (COVER_MODE_...) over the frozen desktop, with the
    // initial selection in virtual-screen coordinates (tray/region_chosen_win.cpp). The desktop
    // is frozen once the program's own notice is off the screen, which may be a moment later.
    void OpenRegionOverlay(int32_t mode, const Rect& initialRect);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    int OnCreate(LPARAM createStruct);
    void OnDestroy();
    void OnEndSession(bool ending);
    // Registers the hotkey of the settings and sets HotKeyRegistered to the result.
    void RegisterSettingsHotKey();

    // The keys of the ranges (tray/range_hotkeys_win.cpp). Registers those the settings hold
    // and may be registered, and sets RangeHotKeyStates.
    void RegisterRangeHotKeys();
    void ReleaseRangeHotKeys();
    bool AnyRangeHotKeyNotRegistered() const;
    // The notice that names each range key, with its range, that could not be registered
    // though it could before (or had not been tried).
    void ShowRangeHotKeyConflict(const std::array<RangeHotKeyState, RANGE_COUNT>& before);
    void OnRangeHotKeys();

    // The first instance's thread that waits for a further start (tray/start_event_thread_win.cpp).
    void StartStartEventThread();
    static unsigned StartEventThreadProc(void* mainFrame);
    HANDLE StartEvent = nullptr;
    // Stops every worker, waiting for files being written, and removes the tray icon and the
    // hotkey. Runs once, at the end of the session or when the window goes, whichever is first.
    void ShutDown();
    bool ShutDownDone = false;

    // Hotkey (hotkey/hotkey_dispatch_win.cpp).
    void OnHotKey(int hotKeyId);
    uint32_t LastSeriesNumber = NO_SERIES;

    // Tray icon (tray/tray_icon_win.cpp).
    LRESULT OnTaskbarCreated();
    LRESULT OnAppNotice(WPARAM code);
    NoticeThrottle Notices;
    // Shows a balloon now, or once the capture under way is copied; a click on it does `action`.
    void ShowNotice(const std::wstring& text, DWORD infoFlags, const NoticeAction& action,
                    bool failure);
    // The balloons asked for, for the take-down before a capture and for the clicks.
    NoticeLedger Balloons;
    struct HeldNotice {
        std::wstring Text;
        DWORD InfoFlags = 0;
        NoticeAction Action;
        bool Failure = false;
    };
    std::vector<HeldNotice> HeldNotices;
    bool HoldingNotices = false;
    LRESULT OnShotSaved();
    // Takes what the encoder jobs left in the queue: flashes the icon for the files, offers the
    // shots to the clipboard. False when the queue was empty.
    bool TakeSavedShots();
    void OnTimer(UINT_PTR timerId);
    // One loaded handle per tray icon resource, kept for the frame's life: the tray and the
    // window's small icon go on using a handle after each refresh.
    HICON TrayIconHandle(UINT iconId);
    fw::UniqueIcon NormalTrayIcon;
    fw::UniqueIcon SavedTrayIcon;
    fw::UniqueIcon ErrorTrayIcon;

    // Clipboard (tray/clipboard_win.cpp).
    void OfferToClipboard(std::unique_ptr<SavedShot> shot);
    LRESULT OnSeriesEnded(WPARAM series);
    void PutOnClipboard(std::unique_ptr<SavedShot> shot);
    void TryClipboard();
    void OnClipboardRetryTimer();
    ClipboardChoice<std::unique_ptr<SavedShot>> ClipboardShots;
    ShotClipboard Clipboard;
    int ClipboardAttempts = 0;

    // Saved notice and clicks on notices (tray/saved_notice_win.cpp).
    void OnSavedForNotice(const SavedShot& shot);
    void OnSeriesEndedForNotice(uint32_t series);
    void ShowSavedNotice(const std::optional<SavedNoticeText>& notice);
    void OnBalloonClick();
    SavedNotices SavedNoticeRule;

    // Region overlay and its result (tray/region_chosen_win.cpp).
    void OpenCoverNow(int32_t mode, const Rect& initialRect);
    void OnCoverOpenTimer();
    struct PendingCoverOpen {
        int32_t Mode = 0;
        Rect InitialRect;
    };
    // The overlay asked for while the program's notice leaves the screen.
    std::optional<PendingCoverOpen> PendingCover;
    LRESULT OnRegionChosen(WPARAM mode);

    // Tray menu (tray/tray_menu_win.cpp).
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    bool OnCommand(UINT id);  // true when the command is one of the menu's
    void OnRangeCommand(int32_t range);
    void OnSetRangeNow();
    void OnSetRangeNextHotKey();
    void OnContinuous();
    void OnCopyToClipboard();
    void OnOpenSaveFolder();
    void OnSettings();
    void OnExit();

    static UINT TaskbarCreatedMessage;
};

// The application's main frame, or null before it exists and after it is gone.
CMainFrame* MainFrame();
