#include "tray/main_frame_win.h"

#include "capture/capture_worker_win.h"
#include "encode/image_encoding_win.h"
#include "framework/application_win.h"
#include "framework/thread_win.h"
#include "resources/resource.h"
#include "tray/messages.h"
#include "tray/notify_icon_data_win.h"

namespace {

constexpr wchar_t FRAME_CLASS_NAME[] = L"MireloMainFrame";
constexpr DWORD FRAME_STYLE = WS_OVERLAPPEDWINDOW | 0x8000;  // with the add-to-title flag
constexpr DWORD SHUTDOWN_POLL_MILLISECONDS = 10;
constexpr int FRAME_TITLE_UNITS = 64;

CMainFrame* theMainFrame = nullptr;

}  // namespace

UINT CMainFrame::TaskbarCreatedMessage = 0;

CMainFrame* MainFrame() {
    return theMainFrame;
}

CMainFrame::CMainFrame(SettingsHost& settings, HANDLE startEvent)
    : ShotEngine(settings), StartEvent(startEvent) {
    TaskbarCreatedMessage = ::RegisterWindowMessageW(L"TaskbarCreated");
    CaptureRequestEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    QuitEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EncoderSemaphore.Reset(::CreateSemaphoreW(nullptr, settings.Values().EncoderThreads,
                                              MAX_ENCODER_THREADS, nullptr));
    theMainFrame = this;
}

CMainFrame::~CMainFrame() {
    // The handles and the lock file (which goes with its handle) are closed by their owners.
    if (theMainFrame == this) {
        theMainFrame = nullptr;
    }
}

bool CMainFrame::LoadFrame() {
    if (!RegisterWindowClass(FRAME_CLASS_NAME, 0, nullptr, nullptr, nullptr)) {
        return false;
    }
    // Loaded without allocating, so that nothing before the window's creation can throw and
    // leave a frame object that no window owns.
    wchar_t title[FRAME_TITLE_UNITS] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), IDR_MAINFRAME, title, FRAME_TITLE_UNITS);
    return CreateEx(0, FRAME_CLASS_NAME, title, FRAME_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr);
}

LRESULT CMainFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TaskbarCreatedMessage && TaskbarCreatedMessage != 0) {
        return OnTaskbarCreated();
    }
    switch (message) {
        case WM_CREATE:
            return OnCreate(lParam);
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_NCDESTROY:
            // A creation that failed goes straight here, with the threads it started running:
            // they are stopped before the frame they use is deleted.
            ShutDown();
            break;
        case WM_QUERYENDSESSION:
            return TRUE;  // nothing here needs to keep the session from ending
        case WM_ENDSESSION:
            OnEndSession(wParam != FALSE);
            return 0;
        case WM_SETFOCUS:
            return 0;  // the frame is never shown and takes no focus
        case WM_HOTKEY:
            OnHotKey(static_cast<int>(wParam));
            return Default(message, wParam, lParam);
        case WM_TRAY_NOTIFY:
            return OnTrayNotify(wParam, lParam);
        case WM_APP_NOTICE:
            return OnAppNotice(wParam);
        case WM_SHOT_SAVED:
            return OnShotSaved();
        case WM_SERIES_ENDED:
            return OnSeriesEnded(wParam);
        case WM_SCREEN_COPIED:
            ScreenCopied();
            return 0;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            return Default(message, wParam, lParam);
        case WM_REGION_CHOSEN:
            return OnRegionChosen(wParam);
        case WM_COMMAND:
            if (OnCommand(LOWORD(wParam))) {
                return 0;
            }
            break;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

int CMainFrame::OnCreate(LPARAM /*createStruct*/) {
    JpegEncoderClsid = FindImageEncoder(L"image/jpeg");
    PngEncoderClsid = FindImageEncoder(L"image/png");

    StartCaptureWorker(*this);

    AddTrayIcon();

    RegisterSettingsHotKey();
    RegisterRangeHotKeys();
    UpdateTrayIcon();

    if (HotKeyRegistered == 0) {
        ShowBalloon(L"ホットキーの登録ができません。", NIIF_ERROR);
        ::PostMessageW(Handle(), WM_COMMAND, ID_SETTINGS, 0);
    }
    if (AnyRangeHotKeyNotRegistered()) {
        // As for the main hotkey: the notice, and the dialog where the key can be changed.
        ShowRangeHotKeyConflict({});
        ::PostMessageW(Handle(), WM_COMMAND, ID_RANGE_HOTKEYS, 0);
    } else if (HotKeyRegistered != 0 && SharedSettings().Values().ShowBalloonOnStartup != 0) {
        ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_IN_TRAY, 0);
    }

    StartStartEventThread();
    return 0;
}

void CMainFrame::RegisterSettingsHotKey() {
    const Settings& values = SharedSettings().Values();
    HotKeyRegistered =
        ::RegisterHotKey(Handle(), HOTKEY_ID, static_cast<UINT>(values.HotKeyModifier),
                         static_cast<UINT>(values.HotKeyVKey))
            ? 1
            : 0;
}

void CMainFrame::ReleaseHotKey() {
    ::UnregisterHotKey(Handle(), HOTKEY_ID);
    ReleaseRangeHotKeys();
}

void CMainFrame::RegisterHotKeyAgain() {
    // The keys of the ranges yield to the main hotkey: they go first, and come after it. Each
    // one is let go before it is registered, so that one still held cannot stand in its way.
    ReleaseRangeHotKeys();
    ::UnregisterHotKey(Handle(), HOTKEY_ID);
    RegisterSettingsHotKey();
    const std::array<RangeHotKeyState, RANGE_COUNT> before = RangeHotKeyStates;
    RegisterRangeHotKeys();
    UpdateTrayIcon();
    // A change of one key can cost another its combination: the notice names the ones lost
    // now, which the dialog of the main hotkey would not show.
    ShowRangeHotKeyConflict(before);
}

void CMainFrame::StartStartEventThread() {
    StartEventThreadEnded.store(0);
    if (!fw::BeginThread(StartEventThreadProc, this, THREAD_PRIORITY_NORMAL)) {
        StartEventThreadEnded.store(1);
    }
}

void CMainFrame::OnDestroy() {
    ShutDown();
    // Its window goes before the frame's, reporting an opening still under way as cancelled.
    Cover.reset();
}

void CMainFrame::OnEndSession(bool ending) {
    if (!ending) {
        return;  // called off: everything goes on as before
    }
    // The process may be ended as soon as this returns: the files being written are finished
    // and the program's exit work (the deletion of the settings among it) is done here. The
    // window is closed afterwards, outside this handler, in case the process is left to run.
    ShutDown();
    if (fw::Application* application = fw::Application::Instance()) {
        application->Exit();
    }
    ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void CMainFrame::ShutDown() {
    if (ShutDownDone) {
        return;
    }
    ShutDownDone = true;
    ::SetEvent(QuitEvent.Get());

    // Every worker ends on the quit event except the held-key thread, which ends when the user
    // lets the hotkey go, and the encoder jobs, which finish their files first.
    while (CaptureThreadEnded.load() == 0 || ContinuousThreadRunning.load() != 0 ||
           RunningEncoders.load() != 0 || StartEventThreadEnded.load() == 0) {
        ::Sleep(SHUTDOWN_POLL_MILLISECONDS);
    }

    ::KillTimer(Handle(), CLIPBOARD_RETRY_TIMER);
    ::KillTimer(Handle(), NOTICE_HOLD_TIMER);
    ::KillTimer(Handle(), COVER_OPEN_TIMER);
    PendingCover.reset();
    HeldNotices.clear();
    Clipboard.Drop();
    // The shots that jobs saved while the frame waited for them: nobody will take them now.
    SavedShotQueue.Take();

    NOTIFYICONDATAW data = NewNotifyIconData(Handle());
    ::Shell_NotifyIconW(NIM_DELETE, &data);

    if (HotKeyRegistered != 0) {
        ::UnregisterHotKey(Handle(), HOTKEY_ID);
    }
    ReleaseRangeHotKeys();
}
