#pragma once
// The settings dialog. Every control applies its change the moment it is operated, to the
// settings in memory and to the store; closing the dialog undoes nothing.

#include <windows.h>

#include <cstdint>
#include <string>

#include "dialogs/hotkey_owner_win.h"
#include "framework/dialog_win.h"
#include "settings/settings_host_win.h"

// Keeps a counter above zero for its lifetime, so that notifications caused by the dialog
// writing into its own controls are not taken for user input.
class CInternalUpdateAnchor {
  public:
    explicit CInternalUpdateAnchor(int32_t* counter) : Counter(counter) { ++*Counter; }
    CInternalUpdateAnchor(const CInternalUpdateAnchor&) = delete;
    CInternalUpdateAnchor& operator=(const CInternalUpdateAnchor&) = delete;
    virtual ~CInternalUpdateAnchor() { --*Counter; }

  private:
    int32_t* Counter;
};

class CSettingDialog : public fw::ModalDialog {
  public:
    // The settings it shows and changes, and the way to the window that holds the hotkey.
    CSettingDialog(SettingsHost& settings, HotKeyOwnerLookup hotKeyOwner);
    ~CSettingDialog() override;

    // The registration failure text, or nothing while the hotkey is registered.
    void UpdateHotKeyStatus();

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode) override;

  private:
    void OnChangeHotKey();
    void OnChangeSaveFolder();
    void OnContinuousIntervalChange();
    void OnFormat(int32_t format);
    void OnCheckBoxSetting(int controlId, int32_t& setting, const std::wstring& valueName);
    void OnDeleteSettings();
    void OnExit();
    void OnHomePage();

    SettingsHost& Host;
    HotKeyOwnerLookup HotKeyOwnerNow;
    int32_t InternalUpdateCount = 0;
};

inline const std::wstring HOTKEY_NOT_REGISTERED_TEXT =
    L"ホットキーの登録ができません。キーがOSまたは他のソフトに割り当てられている可能性があります。"
    L"他のキーを割り当ててください。";
