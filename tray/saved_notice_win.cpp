// The frame's part in the saved notice: the notice of a saved file or of a series that ended
// (which one and when: tray/saved_notice.h), and what a click on the balloon shown last does.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "framework/application_win.h"
#include "resources/resource.h"
#include "tray/main_frame_win.h"
#include "tray/open_folder_win.h"

namespace {

// Opens Explorer on the file's folder with the file selected. A file that was moved or deleted
// since opens its folder alone, a folder that is gone nothing: a click never ends in an error
// message.
void ShowFileInFolder(const std::wstring& path) {
    if (const fw::UniqueItemIdList file = ParsedShellPath(path)) {
        ::SHOpenFolderAndSelectItems(file.Get(), 0, nullptr, 0);
        return;
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return;
    }
    if (const fw::UniqueItemIdList folder = ParsedShellPath(path.substr(0, slash))) {
        ::SHOpenFolderAndSelectItems(folder.Get(), 0, nullptr, 0);
    }
}

// The resource's text with the count and the name put in (FormatMessage inserts: %1, %2).
std::wstring SavedNoticeMessage(const SavedNoticeText& notice) {
    const std::wstring format =
        fw::LoadResourceString(notice.Series ? IDS_SERIES_SAVED_NOTICE : IDS_SAVED_NOTICE);
    DWORD_PTR countAndName[] = {static_cast<DWORD_PTR>(notice.Count),
                                reinterpret_cast<DWORD_PTR>(notice.FileName.c_str())};
    DWORD_PTR nameOnly[] = {reinterpret_cast<DWORD_PTR>(notice.FileName.c_str())};
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        format.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&text), 0,
        reinterpret_cast<va_list*>(notice.Series ? countAndName : nameOnly));
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    return message;
}

}  // namespace

void CMainFrame::OnSavedForNotice(const SavedShot& shot) {
    ShowSavedNotice(SavedNoticeRule.Saved(shot.Tag, shot.Path, ::GetTickCount64()));
}

void CMainFrame::OnSeriesEndedForNotice(uint32_t series) {
    ShowSavedNotice(SavedNoticeRule.SeriesEnded(series, ::GetTickCount64()));
}

void CMainFrame::ShowSavedNotice(const std::optional<SavedNoticeText>& notice) {
    if (!notice || ShutDownDone) {
        return;
    }
    ShowBalloon(SavedNoticeMessage(*notice), NIIF_INFO);
    SavedNoticeRule.SavedShown(*notice);
}

void CMainFrame::OnBalloonClick() {
    const NoticeClick action = SavedNoticeRule.ClickAction();
    const std::wstring path = SavedNoticeRule.ClickedPath();
    // A click dismisses the balloon: a second click on the tray icon is no click on it.
    SavedNoticeRule.BalloonGone();
    if (action == NoticeClick::ShowFileInFolder) {
        ShowFileInFolder(path);
    } else if (action == NoticeClick::OpenSettings) {
        OnSettings();
    }
}
