#pragma once
// The dialog of the range hotkeys: for each range the key that takes a shot of it whatever the
// menu holds, with a button that changes it through the hotkey input dialog and one that
// removes it. Like the settings dialog it applies each change at once: the key is stored and
// the program's hotkeys are registered again.

#include <windows.h>

#include <cstdint>

#include "dialogs/hotkey_owner_win.h"
#include "framework/dialog_win.h"
#include "settings/settings_host_win.h"

class CRangeHotKeysDialog : public fw::ModalDialog {
  public:
    CRangeHotKeysDialog(SettingsHost& settings, HotKeyOwnerLookup hotKeyOwner);
    ~CRangeHotKeysDialog() override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode) override;

  private:
    void OnChange(int32_t range);
    void OnClear(int32_t range);
    // Stores the range's key and registers every hotkey again.
    void Apply(int32_t range, const RangeHotKey& key);
    // The keys as the settings hold them, and which of them cannot be registered.
    void ShowKeys();

    SettingsHost& Host;
    HotKeyOwnerLookup HotKeyOwnerNow;
};

// Runs the dialog modally, unless it is open already further up the call stack.
void OpenRangeHotKeysDialog(SettingsHost& settings, HotKeyOwnerLookup hotKeyOwner);
