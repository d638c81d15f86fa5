#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "capture/capture_sources_win.h"
#include "dialogs/range_items.h"
#include "dialogs/setting_dialog_win.h"
#include "framework/file_system_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "shots/long_path.h"
#include "tray/command_ui_win.h"
#include "tray/main_frame_win.h"
#include "tray/menu_state.h"
#include "tray/messages.h"
#include "tray/open_folder_win.h"
#include "tray/skip_recursive_object.h"

namespace names = settings_names;

namespace {

constexpr UINT TRAY_MENU_FLAGS = TPM_BOTTOMALIGN | TPM_RIGHTALIGN | TPM_RIGHTBUTTON;

// Outside the frame object on purpose: a guarded command can outlive the frame when the
// frame is closed from a nested message loop, and the guard must still find its counter.
std::atomic<int32_t> settingsCommandDepth{0};
std::atomic<int32_t> exitCommandDepth{0};

// The folder that shots go to, in the form they are written in, whatever its length: a
// relative setting names no save folder (nothing is ever saved there), only whatever the
// current folder happens to be. Empty when there is no such folder.
std::wstring OpenableSaveFolder(const std::wstring& folder) {
    std::wstring place = FileSystemPath(folder);
    return !place.empty() && fw::IsExistingFolder(place) ? place : std::wstring();
}

MenuStateInput CurrentMenuInput(const Settings& values) {
    MenuStateInput input;
    input.ScreenShotRange = values.ScreenShotRange;
    input.PresetVisible = !IsEmpty(values.SSRect) && VisiblePartOfRect(values.SSRect) != nullptr;
    input.SetRangeOnNextHotKey = values.SetRangeOnNextHotKey != 0;
    input.Continuous = values.Continuous != 0;
    input.CopyToClipboard = values.CopyToClipboard != 0;
    input.SaveFolderIsDirectory = !OpenableSaveFolder(values.SaveDirectory).empty();
    for (size_t range = 0; range < input.RangeHotKeyNames.size(); ++range) {
        input.RangeHotKeyNames[range] = values.RangeHotKeys[range].Name;
    }
    return input;
}

}  // namespace

LRESULT CMainFrame::OnTrayNotify(WPARAM /*wParam*/, LPARAM lParam) {
    // The shell's word on the balloons, in the order it comes.
    switch (lParam) {
        case NIN_BALLOONSHOW:
            Balloons.ShellShowed(::GetTickCount64());
            return 0;
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONHIDE:
            Balloons.ShellEnded();
            return 0;
        case NIN_BALLOONUSERCLICK:
            OnBalloonClick();
            return 0;
        default:
            break;
    }
    // The release, not the press: a double click opens the menu once, on its last release.
    if (lParam != WM_LBUTTONUP && lParam != WM_RBUTTONUP) {
        return 0;
    }
    // Loaded afresh each time, so that its marks are those of this moment.
    fw::UniqueMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    if (!menu) {
        return 0;
    }
    HMENU popup = ::GetSubMenu(menu.Get(), 0);
    if (popup == nullptr) {
        return 0;
    }
    POINT cursor{};
    if (!::GetCursorPos(&cursor)) {
        cursor = POINT{0, 0};
    }
    HWND frame = Handle();
    // Without being the foreground window the frame would not learn of a click elsewhere,
    // and the menu would stay up.
    ::SetForegroundWindow(frame);
    ApplyMenuStates(popup, TrayMenuStates(CurrentMenuInput(SharedSettings().Values())));
    ::TrackPopupMenu(popup, TRAY_MENU_FLAGS, cursor.x, cursor.y, 0, frame, nullptr);
    ::PostMessageW(frame, WM_NULL, 0, 0);
    return 0;
}

bool CMainFrame::OnCommand(UINT id) {
    if (const std::optional<int32_t> range = RangeOfMenuCommand(id)) {
        OnRangeCommand(*range);
        return true;
    }
    switch (id) {
        case ID_SET_RANGE_NOW:
            OnSetRangeNow();
            return true;
        case ID_SET_RANGE_NEXT_HOTKEY:
            OnSetRangeNextHotKey();
            return true;
        case ID_CONTINUOUS:
            OnContinuous();
            return true;
        case ID_COPY_TO_CLIPBOARD:
            OnCopyToClipboard();
            return true;
        case ID_OPEN_SAVE_FOLDER:
            OnOpenSaveFolder();
            return true;
        case ID_SETTINGS:
            OnSettings();
            return true;
        case ID_EXIT:
            OnExit();
            return true;
        case ID_RANGE_HOTKEYS:
            OnRangeHotKeys();
            return true;
        default:
            return false;
    }
}

void CMainFrame::OnRangeCommand(int32_t range) {
    Settings& values = SharedSettings().Values();
    {
        fw::ScopeLock lock(SharedSettings().Lock());
        // Choosing another range drops a pending "set the region with the next hotkey"; the
        // preset range is the one that request leads to, so it keeps it.
        if (range != RANGE_PRESET) {
            values.SetRangeOnNextHotKey = 0;
        }
        values.ScreenShotRange = range;
        SharedSettings().Store().WriteProfileInt(names::Section, names::ScreenShotRange, range);
    }
    UpdateTrayIcon();
}

void CMainFrame::OnSetRangeNow() {
    OpenRegionOverlay(COVER_MODE_SET_PRESET, SharedSettings().Values().SSRect);
}

void CMainFrame::OnSetRangeNextHotKey() {
    Settings& values = SharedSettings().Values();
    values.SetRangeOnNextHotKey = values.SetRangeOnNextHotKey == 0 ? 1 : 0;
    UpdateTrayIcon();
}

void CMainFrame::OnContinuous() {
    Settings& values = SharedSettings().Values();
    {
        fw::ScopeLock lock(SharedSettings().Lock());
        values.Continuous = values.Continuous == 0 ? 1 : 0;
        SharedSettings().Store().WriteProfileInt(names::Section, names::Continuous,
                                                 values.Continuous);
    }
    UpdateTrayIcon();
}

void CMainFrame::OnCopyToClipboard() {
    Settings& values = SharedSettings().Values();
    fw::ScopeLock lock(SharedSettings().Lock());
    values.CopyToClipboard = values.CopyToClipboard == 0 ? 1 : 0;
    SharedSettings().Store().WriteProfileInt(names::Section, names::CopyToClipboard,
                                             values.CopyToClipboard);
    // The tooltip does not show it: nothing to refresh.
}

void CMainFrame::OnOpenSaveFolder() {
    // The menu item was enabled for a folder when the menu opened; by the click the path may
    // have become a file or a program, which the shell would open or run. Only a folder is
    // handed on.
    const std::wstring place = OpenableSaveFolder(SharedSettings().Values().SaveDirectory);
    if (!place.empty()) {
        OpenFolderInShell(place);
    }
}

void CMainFrame::OnSettings() {
    CSkipRecursiveObject guard(settingsCommandDepth);
    if (!guard.IsFirst()) {
        return;  // the dialog is already open further up the call stack
    }
    HWND frame = Handle();
    // The dialog asks for the frame anew each time: it can outlive this frame.
    CSettingDialog dialog(SharedSettings(), []() -> HotKeyOwner* { return MainFrame(); });
    if (dialog.DoModal() == IDC_EXIT) {
        ::PostMessageW(frame, WM_CLOSE, 0, 0);
    }
}

void CMainFrame::OnExit() {
    CSkipRecursiveObject guard(exitCommandDepth);
    if (guard.IsFirst()) {
        // The frame's close ends in its destruction, and with it the program.
        ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}
