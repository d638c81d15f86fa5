#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/saved_shot_win.h"
#include "framework/application_win.h"
#include "resources/resource.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"
#include "tray/notify_icon_data_win.h"
#include "tray/saved_notice.h"
#include "tray/tray_tip.h"

namespace {

constexpr int ADD_ATTEMPTS = 100;
constexpr DWORD ADD_RETRY_MILLISECONDS = 100;
constexpr UINT BALLOON_TIMEOUT = 3;
constexpr wchar_t BALLOON_TITLE[] = L"Mirelo";

static_assert(sizeof(NOTIFYICONDATAW{}.szTip) / sizeof(wchar_t) == TRAY_TIP_MAX_UNITS + 1);
static_assert(sizeof(NOTIFYICONDATAW{}.szInfo) / sizeof(wchar_t) == BALLOON_TEXT_MAX_UNITS + 1);

// Copies as much of text as the field holds, never half a surrogate pair, and terminates it.
template <size_t N>
void CopyToField(wchar_t (&field)[N], const std::wstring& text) {
    std::wstring cut = CutToUtf16Units(text, N - 1);
    std::wmemcpy(field, cut.c_str(), cut.size());
    field[cut.size()] = L'\0';
}

struct Notice {
    WPARAM code;
    const wchar_t* text;  // null: the string resource textId
    UINT textId;
    DWORD infoFlags;
};

constexpr Notice NOTICES[] = {
    {NOTICE_ACTIVATE_WINDOW,
     L"スクリーンショットを取りたいウィンドウをクリックしてアクティブにしてください。", 0,
     NIIF_ERROR},
    {NOTICE_SAVE_FAILED,
     L"画像ファイルに保存できません。セーブフォルダーの設定を確認してください。", 0, NIIF_ERROR},
    {NOTICE_SET_RANGE, L"範囲を設定してください。", 0, NIIF_ERROR},
    {NOTICE_IN_TRAY, L"Mireloはタスクトレイにいます。", 0, NIIF_INFO},
    // A warning, not an error: the file is saved, only the clipboard went without.
    {NOTICE_CLIPBOARD_FAILED, nullptr, IDS_CLIPBOARD_FAILED, NIIF_WARNING},
};

std::wstring NoticeText(const Notice& notice) {
    if (notice.text != nullptr) {
        return notice.text;
    }
    const wchar_t* text = nullptr;
    // With 0 as its size, LoadStringW hands out the resource's own read-only text.
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), notice.textId,
                                     reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace

void CMainFrame::ComposeTrayTip(UINT& iconId, std::wstring& text) const {
    const Settings& values = SharedSettings().Values();
    TrayTipState state;
    state.HotKeyRegistered = HotKeyRegistered != 0;
    state.SavedIconShown = SavedIconShown != 0;
    state.HotKeyName = values.HotKeyName;
    state.SetRangeOnNextHotKey = values.SetRangeOnNextHotKey != 0;
    state.ScreenShotRange = values.ScreenShotRange;
    state.Continuous = values.Continuous != 0;
    state.ContinuousInerval = values.ContinuousInerval;
    state.RangeHotKeyError = AnyRangeHotKeyNotRegistered();
    if (state.RangeHotKeyError) {
        state.RangeHotKeyErrorLine = fw::LoadResourceString(IDS_RANGE_HOTKEY_TIP_ERROR);
    }
    TrayTip tip = ::ComposeTrayTip(state);
    iconId = tip.IconId;
    text = std::move(tip.Text);
}

HICON CMainFrame::TrayIconHandle(UINT iconId) {
    fw::UniqueIcon* slot = &NormalTrayIcon;
    if (iconId == IDI_TRAY_SAVED) {
        slot = &SavedTrayIcon;
    } else if (iconId == IDI_TRAY_ERROR) {
        slot = &ErrorTrayIcon;
    }
    if (!*slot) {
        // The shell draws the notification area's icons at the small-icon size of the system
        // DPI (16 pixels at 100 %, 20, 24, 28, 32, 36, 40, and 48 at 300 %). The icons hold an
        // image drawn at each of these sizes; loading the one of that size keeps the shell from
        // stretching it.
        const int pixels = ::GetSystemMetrics(SM_CXSMICON);
        slot->Reset(
            static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId),
                                            IMAGE_ICON, pixels, pixels, LR_DEFAULTCOLOR)));
    }
    return slot->Get();
}

void CMainFrame::AddTrayIcon() {
    NOTIFYICONDATAW data = NewNotifyIconData(Handle());
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    UINT iconId = 0;
    std::wstring text;
    ComposeTrayTip(iconId, text);
    data.hIcon = TrayIconHandle(iconId);
    CopyToField(data.szTip, text);

    // At log-on the taskbar may not be up yet; give it about ten seconds.
    for (int attempt = 1; attempt <= ADD_ATTEMPTS; ++attempt) {
        if (::Shell_NotifyIconW(NIM_ADD, &data)) {
            return;
        }
        // Adding fails as well when the icon is still there, as after a "TaskbarCreated" that
        // another program broadcast: then the icon only needs its current picture and text.
        if (::Shell_NotifyIconW(NIM_MODIFY, &data)) {
            return;
        }
        if (attempt < ADD_ATTEMPTS) {
            ::Sleep(ADD_RETRY_MILLISECONDS);
        }
    }
    fw::MessageBox(L"タスクバーにアクセスできません", MB_OK);
}

void CMainFrame::UpdateTrayIcon() {
    UINT iconId = 0;
    std::wstring text;
    ComposeTrayTip(iconId, text);
    NOTIFYICONDATAW data = NewNotifyIconData(Handle());
    data.uFlags = NIF_ICON | NIF_TIP;
    HICON icon = TrayIconHandle(iconId);
    data.hIcon = icon;
    CopyToField(data.szTip, text);
    // Fails while there is no icon; the next refresh tries again.
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void CMainFrame::ShowBalloon(const std::wstring& text, DWORD infoFlags) {
    ShowNotice(text, infoFlags, NoticeAction{}, false);
}

void CMainFrame::ShowNotice(const std::wstring& text, DWORD infoFlags, const NoticeAction& action,
                            bool failure) {
    if (ShutDownDone) {
        return;  // the icon is gone
    }
    if (HoldingNotices) {
        // A capture is being made: the balloon would be in its picture. The shell keeps only
        // the newest few of one icon, and so does the frame.
        if (HeldNotices.size() >= NOTICE_LEDGER_SIZE) {
            HeldNotices.erase(HeldNotices.begin());
        }
        HeldNotices.push_back({text, infoFlags, action, failure});
        return;
    }
    NOTIFYICONDATAW data = NewNotifyIconData(Handle());
    data.uFlags = NIF_INFO;
    CopyToField(data.szInfo, text);
    CopyToField(data.szInfoTitle, BALLOON_TITLE);
    data.dwInfoFlags = infoFlags;
    data.uTimeout = BALLOON_TIMEOUT;
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
    Balloons.Asked(action, failure, ::GetTickCount64());
}

uint64_t CMainFrame::TakeDownNotices() {
    if (!HoldingNotices) {
        HoldingNotices = true;
        // Should the capture never be reported copied, the notices show all the same.
        ::SetTimer(Handle(), NOTICE_HOLD_TIMER, NOTICE_HOLD_MILLISECONDS, nullptr);
    }
    const uint64_t now = ::GetTickCount64();
    if (!Balloons.MaybeOnScreen(now)) {
        return now;
    }
    // An empty text takes the icon's balloon away, a toast of Windows 10 and 11 as well.
    NOTIFYICONDATAW data = NewNotifyIconData(Handle());
    data.uFlags = NIF_INFO;
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
    Balloons.TakenDown();
    return now + NOTICE_GONE_MILLISECONDS;
}

void CMainFrame::ScreenCopied() {
    if (!HoldingNotices) {
        return;
    }
    ::KillTimer(Handle(), NOTICE_HOLD_TIMER);
    HoldingNotices = false;
    std::vector<HeldNotice> held = std::move(HeldNotices);
    HeldNotices.clear();
    for (const HeldNotice& notice : held) {
        ShowNotice(notice.Text, notice.InfoFlags, notice.Action, notice.Failure);
    }
}

LRESULT CMainFrame::OnTaskbarCreated() {
    AddTrayIcon();
    return 0;
}

LRESULT CMainFrame::OnAppNotice(WPARAM code) {
    for (const Notice& notice : NOTICES) {
        // Only a notice that exists counts for the throttle: a code that is one only in its low
        // 32 bits would otherwise hold the real notice back.
        if (notice.code == code) {
            const auto shown = static_cast<int32_t>(code);
            if (Notices.ShouldShow(shown, ::GetTickCount64())) {
                ShowNotice(NoticeText(notice), notice.infoFlags, NoticeCodeClick(shown),
                           IsFailureNotice(shown));
            }
            break;
        }
    }
    return 1;
}

LRESULT CMainFrame::OnShotSaved() {
    TakeSavedShots();
    return 1;
}

bool CMainFrame::TakeSavedShots() {
    SavedShots::Taken taken = SavedShotQueue.Take();
    if (taken.Files == 0 || ShutDownDone) {
        return false;  // taken with an earlier message, or a message that no job posted
    }
    // A file that follows within the flash restarts it, so a series keeps the icon lit.
    if (SavedIconShown != 0) {
        ::KillTimer(Handle(), SAVED_ICON_TIMER);
    }
    SavedIconShown = 1;
    UpdateTrayIcon();
    ::SetTimer(Handle(), SAVED_ICON_TIMER, SAVED_ICON_MILLISECONDS, nullptr);
    for (std::unique_ptr<SavedShot>& shot : taken.Shots) {
        if (shot->ForNotice) {
            OnSavedForNotice(*shot);
        }
        if (shot->ForClipboard) {
            OfferToClipboard(std::move(shot));
        }
    }
    return true;
}

void CMainFrame::OnTimer(UINT_PTR timerId) {
    if (timerId == SAVED_ICON_TIMER && SavedIconShown != 0) {
        ::KillTimer(Handle(), SAVED_ICON_TIMER);
        SavedIconShown = 0;
        UpdateTrayIcon();
    } else if (timerId == CLIPBOARD_RETRY_TIMER) {
        OnClipboardRetryTimer();
    } else if (timerId == NOTICE_HOLD_TIMER) {
        ScreenCopied();
    } else if (timerId == COVER_OPEN_TIMER) {
        OnCoverOpenTimer();
    }
}
