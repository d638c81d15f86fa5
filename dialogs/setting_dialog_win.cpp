#include "dialogs/setting_dialog_win.h"

#include <shellapi.h>

#include "dialogs/hotkey_input_dialog_win.h"
#include "dialogs/interval_text.h"
#include "dialogs/product_info.h"
#include "dialogs/range_hotkeys_dialog_win.h"
#include "dialogs/save_directory_dialog_win.h"
#include "framework/sync_win.h"
#include "resources/resource.h"
#include "settings/settings.h"

namespace names = settings_names;

CSettingDialog::CSettingDialog(SettingsHost& settings, HotKeyOwnerLookup hotKeyOwner)
    : fw::ModalDialog(IDD_SETTING), Host(settings), HotKeyOwnerNow(hotKeyOwner) {}

CSettingDialog::~CSettingDialog() = default;

bool CSettingDialog::OnInitDialog() {
    fw::ModalDialog::OnInitDialog();
    const Settings& values = Host.Values();
    // Filling the interval box raises its change notification; nothing may be stored while
    // the dialog opens.
    CInternalUpdateAnchor anchor(&InternalUpdateCount);
    SetItemText(IDC_HOTKEY_TEXT, values.HotKeyName);
    UpdateHotKeyStatus();
    SetItemText(IDC_SAVE_FOLDER, values.SaveDirectory);
    SetCheck(IDC_FORMAT_PNG, values.SSFormat == FORMAT_PNG);
    SetCheck(IDC_FORMAT_JPG, values.SSFormat == FORMAT_JPEG);
    SetCheck(IDC_BEEP_ON_SUCCESS, values.BeepOnSuccess != 0);
    SetCheck(IDC_COPY_TO_CLIPBOARD, values.CopyToClipboard != 0);
    SetCheck(IDC_SHOW_BALLOON_ON_SAVE, values.ShowBalloonOnSave != 0);
    // As stored, also outside the range: the user sees what is in force until he edits it.
    SetItemText(IDC_CONTINUOUS_INTERVAL, std::to_wstring(values.ContinuousInerval));
    SetCheck(IDC_NO_BEEP_ON_CONTINUOUS, values.NoBeepOnContinuous != 0);
    SetCheck(IDC_DELETE_SETTINGS, values.DeleteSettingsAtExit != 0);
    SetItemText(IDC_VERSION, ItemText(IDC_VERSION) + PRODUCT_VERSION_TEXT);
    SetCheck(IDC_SHOW_BALLOON_ON_STARTUP, values.ShowBalloonOnStartup != 0);
    return true;
}

bool CSettingDialog::OnCommand(int id, int notifyCode) {
    Settings& values = Host.Values();
    if (id == IDC_CONTINUOUS_INTERVAL) {
        if (notifyCode != EN_CHANGE) {
            return false;
        }
        OnContinuousIntervalChange();
        return true;
    }
    if (notifyCode != BN_CLICKED) {
        return false;
    }
    switch (id) {
        case IDC_CHANGE_HOTKEY:
            OnChangeHotKey();
            return true;
        case IDC_RANGE_HOTKEYS:
            OpenRangeHotKeysDialog(Host, HotKeyOwnerNow);
            // The main hotkey was registered again with the others.
            UpdateHotKeyStatus();
            return true;
        case IDC_CHANGE_FOLDER:
            OnChangeSaveFolder();
            return true;
        case IDC_FORMAT_PNG:
            OnFormat(FORMAT_PNG);
            return true;
        case IDC_FORMAT_JPG:
            OnFormat(FORMAT_JPEG);
            return true;
        case IDC_BEEP_ON_SUCCESS:
            OnCheckBoxSetting(id, values.BeepOnSuccess, names::BeepOnSuccess);
            return true;
        case IDC_COPY_TO_CLIPBOARD:
            OnCheckBoxSetting(id, values.CopyToClipboard, names::CopyToClipboard);
            return true;
        case IDC_SHOW_BALLOON_ON_SAVE:
            OnCheckBoxSetting(id, values.ShowBalloonOnSave, names::ShowBalloonOnSave);
            return true;
        case IDC_NO_BEEP_ON_CONTINUOUS:
            OnCheckBoxSetting(id, values.NoBeepOnContinuous, names::NoBeepOnContinuous);
            return true;
        case IDC_SHOW_BALLOON_ON_STARTUP:
            OnCheckBoxSetting(id, values.ShowBalloonOnStartup, names::ShowBalloonOnStartup);
            return true;
        case IDC_DELETE_SETTINGS:
            OnDeleteSettings();
            return true;
        case IDC_EXIT:
            OnExit();
            return true;
        case IDC_HOME_PAGE:
            OnHomePage();
            return true;
        default:
            return false;
    }
}

void CSettingDialog::UpdateHotKeyStatus() {
    HotKeyOwner* owner = HotKeyOwnerNow();
    if (owner == nullptr) {
        return;
    }
    SetItemText(IDC_HOTKEY_STATUS,
                owner->IsHotKeyRegistered() ? std::wstring() : HOTKEY_NOT_REGISTERED_TEXT);
}

void CSettingDialog::OnChangeHotKey() {
    HotKeyOwner* owner = HotKeyOwnerNow();
    if (owner == nullptr) {
        return;
    }
    // The current hotkey, and the key of any range, must reach the input control instead of
    // triggering a shot.
    owner->ReleaseHotKey();

    CHotKeyInputDialog input;
    INT_PTR result = input.DoModal();

    // The frame may have been closed while the input dialog ran its own message loop.
    owner = HotKeyOwnerNow();
    if (owner == nullptr) {
        return;
    }
    if (result == IDOK) {
        // No lock: with no hotkey registered no held-key thread can start and read these.
        Settings& values = Host.Values();
        ProfileStore& store = Host.Store();
        values.HotKeyName = input.KeyName;
        values.HotKeyModifier = static_cast<int32_t>(input.Modifiers);
        values.HotKeyVKey = static_cast<int32_t>(input.VirtualKey);
        store.WriteProfileString(names::Section, names::HotKeyName, values.HotKeyName);
        store.WriteProfileInt(names::Section, names::HotKeyModifier, values.HotKeyModifier);
        store.WriteProfileInt(names::Section, names::HotKeyVKey, values.HotKeyVKey);
        SetItemText(IDC_HOTKEY_TEXT, values.HotKeyName);
    }
    // The old hotkey after a cancel, the new one after OK; a key that cannot be registered
    // stays stored and is tried again at the next start.
    owner->RegisterHotKeyAgain();
    UpdateHotKeyStatus();
}

void CSettingDialog::OnChangeSaveFolder() {
    CSaveDirectoryDialog dialog(Host);
    if (dialog.DoModal() == IDOK) {
        SetItemText(IDC_SAVE_FOLDER, Host.Values().SaveDirectory);
    }
}

void CSettingDialog::OnContinuousIntervalChange() {
    if (InternalUpdateCount > 0) {
        return;
    }
    // Stored keystroke by keystroke; the text stays as typed, so that the user can go on
    // editing it even while it is out of range.
    int32_t interval = IntervalFromText(ItemText(IDC_CONTINUOUS_INTERVAL));
    {
        fw::ScopeLock lock(Host.Lock());
        Host.Values().ContinuousInerval = interval;
    }
    Host.Store().WriteProfileInt(names::Section, names::ContinuousInerval, interval);
}

void CSettingDialog::OnFormat(int32_t format) {
    {
        fw::ScopeLock lock(Host.Lock());
        Host.Values().SSFormat = format;
    }
    Host.Store().WriteProfileInt(names::Section, names::SSFormat, format);
}

void CSettingDialog::OnCheckBoxSetting(int controlId, int32_t& setting,
                                       const std::wstring& valueName) {
    int32_t value = IsChecked(controlId) ? 1 : 0;
    {
        fw::ScopeLock lock(Host.Lock());
        setting = value;
    }
    Host.Store().WriteProfileInt(names::Section, valueName, value);
}

void CSettingDialog::OnDeleteSettings() {
    // A run-time flag only: storing it would defeat its purpose.
    Host.Values().DeleteSettingsAtExit = IsChecked(IDC_DELETE_SETTINGS) ? 1 : 0;
}

void CSettingDialog::OnExit() {
    EndDialog(IDC_EXIT);
}

void CSettingDialog::OnHomePage() {
    std::wstring address = HomePageAddress();
    ::ShellExecuteW(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOW);
}
