#pragma once
// The hidden main frame: owner of the tray icon, the hotkey, the worker threads and their
// synchronisation objects. Its handlers live in the files of the subsystems they belong to:
//   tray/main_frame_win.cpp           construction, creation, destruction, message table
//   tray/tray_icon_win.cpp            tray icon, tooltip, balloons, saved-file flash
//   tray/tray_menu_win.cpp            the tray menu and its commands
//   tray/clipboard_win.cpp            saved shots put on the clipboard
//   tray/saved_notice_win.cpp         the saved notice and clicks on notices
//   hotkey/hotkey_dispatch_win.cpp    the hotkey press
//   capture/shot_destination_win.cpp  save-folder preparation, the next shot's path
//   capture/region_chosen_win.cpp     the overlay's result

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/settings_host_win.h"
#include "capture/saved_shot_win.h"
#include "capture/shot_requests_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"
#include "framework/window_win.h"
#include "tray/clipboard_choice.h"
#include "tray/notice_throttle.h"
#include "tray/saved_notice.h"
#include "tray/shot_clipboard_win.h"

class CMainFrame : public fw::FrameWindow {
  public:
    explicit CMainFrame(SettingsHost& settings);
    ~CMainFrame() override;

    // Creates the hidden frame window; its WM_CREATE handler does the start-up work.
    bool LoadFrame();

    // The application's settings, which the frame's handlers and workers read and change.
    SettingsHost& SharedSettings() const { return settings_; }

    // Tray icon (tray/tray_icon_win.cpp).
    void ComposeTrayTip(UINT& iconId, std::wstring& text) const;
    void AddTrayIcon();
    void UpdateTrayIcon();
    void ShowBalloon(const std::wstring& text, DWORD infoFlags);

    // Save folder (capture/shot_destination_win.cpp): true when the folder exists and FilePrefix,
    // LockFile, ShotSequence and PreparedFolder are ready.
    bool PrepareSaveFolder();

    // Builds the next shot path: takes the next sequence number and joins it with the
    // prepared folder and prefix, all under NamingLock (capture/shot_destination_win.cpp).
    std::wstring NextShotPath(int32_t format);

    // State shared with the worker threads.
    int32_t HotKeyRegistered = 0;
    int32_t SavedIconShown = 0;
    std::atomic<int32_t> ContinuousThreadRunning{0};
    int32_t CoverWindowOpen = 0;
    int32_t FolderPrepared = 0;
    std::wstring PreparedFolder;
    fw::UniqueFile LockFile;
    std::wstring FilePrefix;
    std::atomic<int32_t> ShotSequence{0};
    fw::UniqueKernelHandle QuitEvent;
    fw::UniqueKernelHandle CaptureRequestEvent;
    // What the capture worker is asked for, through CaptureRequestEvent.
    ShotRequests Requests{CaptureRequestEvent};
    // Shots made into jobs so far, for the order in which the clipboard takes them.
    std::atomic<uint64_t> ShotOrder{0};
    // The ended flags start set, and are cleared just before their thread starts: shutdown
    // waits for them, and a thread that never started must not be waited for.
    std::atomic<int32_t> CaptureThreadEnded{1};
    fw::UniqueKernelHandle EncoderSemaphore;
    std::atomic<int32_t> RunningEncoders{0};
    std::atomic<int32_t> StartEventThreadEnded{1};
    CLSID PngEncoderClsid{};
    CLSID JpegEncoderClsid{};
    // Guards PreparedFolder, FilePrefix and the reset of ShotSequence against the capture
    // worker naming a file, so that it sees either the old or the new trio, never a mixture.
    fw::Mutex NamingLock;

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    int OnCreate(LPARAM createStruct);
    void OnDestroy();
    void OnEndSession(bool ending);
    void StartStartEventThread();
    // Stops every worker, waiting for files being written, and removes the tray icon and the
    // hotkey. Runs once, at the end of the session or when the window goes, whichever is first.
    void ShutDown();
    bool ShutDownDone = false;
    SettingsHost& settings_;

    // Hotkey (hotkey/hotkey_dispatch_win.cpp).
    void OnHotKey();
    uint32_t LastSeriesNumber = NO_SERIES;

    // Tray icon (tray/tray_icon_win.cpp).
    LRESULT OnTaskbarCreated();
    LRESULT OnAppNotice(WPARAM code);
    NoticeThrottle Notices;
    LRESULT OnShotSaved(LPARAM shot);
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

    // Region overlay result (capture/region_chosen_win.cpp).
    LRESULT OnRegionChosen(WPARAM mode, LPARAM choice);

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
