// The frame's part in the saved notice: the notice of a saved file or of a series that ended
// (which one and when: tray/saved_notice.h), and what a click on a balloon does (which balloon
// it concerns: tray/notice_ledger.h).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "framework/application_win.h"
#include "framework/file_system_win.h"
#include "resources/resource.h"
#include "shots/long_path.h"
#include "tray/main_frame_win.h"
#include "tray/open_folder_win.h"
#include "tray/saved_notice.h"

namespace {

// Opens Explorer on the file's folder with the file selected. A file that was moved or deleted
// since opens the folder it was saved in, as the menu's command opens the save folder; a folder
// that is gone opens nothing: a click never ends in an error message.
void ShowFileInFolder(const std::wstring& path) {
    // With no child items the shell opens the item's parent and selects the item in it.
    if (const fw::UniqueItemIdList file = ParsedShellPath(path)) {
        ::SHOpenFolderAndSelectItems(file.Get(), 0, nullptr, 0);
        return;
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return;
    }
    const std::wstring place = FileSystemPath(path.substr(0, slash));
    if (!place.empty() && fw::IsExistingFolder(place)) {
        OpenFolderInShell(place);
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
    ShowSavedNotice(SavedNoticeRule.Saved(
        shot.Tag, shot.Path,
        Balloons.FailureShown(::GetTickCount64(), FAILURE_NOTICE_KEPT_MILLISECONDS)));
}

void CMainFrame::OnSeriesEndedForNotice(uint32_t series) {
    ShowSavedNotice(SavedNoticeRule.SeriesEnded(
        series, Balloons.FailureShown(::GetTickCount64(), FAILURE_NOTICE_KEPT_MILLISECONDS)));
}

void CMainFrame::ShowSavedNotice(const std::optional<SavedNoticeText>& notice) {
    if (!notice || ShutDownDone) {
        return;
    }
    // The program plays its own shot sound: the notice plays none of the system's.
    ShowNotice(SavedNoticeMessage(*notice), NIIF_INFO | NIIF_NOSOUND, SavedNoticeClick(*notice),
               false);
}

void CMainFrame::OnBalloonClick() {
    // The balloon goes with the click: a second click on the tray icon is no click on it.
    const NoticeAction action = Balloons.Clicked();
    if (action.Click == NoticeClick::ShowFileInFolder) {
        ShowFileInFolder(action.Path);
    } else if (action.Click == NoticeClick::OpenSettings) {
        OnSettings();
    }
}
