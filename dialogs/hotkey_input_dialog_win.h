#pragma once
// The modal dialog in which the user presses the key combination for the global hotkey. It
// neither reads nor writes the settings and registers nothing; on IDOK the caller takes
// KeyName, Modifiers and VirtualKey.

#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/dialog_win.h"

class CHotKeyInputDialog : public fw::ModalDialog {
  public:
    CHotKeyInputDialog();
    ~CHotKeyInputDialog() override;

    std::wstring KeyName;
    uint32_t Modifiers = 0;  // MOD_ALT, MOD_CONTROL, MOD_SHIFT
    uint32_t VirtualKey = 0;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    HWND HotKeyControl = nullptr;
};

// The keyboard layout's name of a virtual key; empty when the key has none.
std::wstring KeyNameText(uint32_t virtualKey, bool extended);

inline const std::wstring EMPTY_HOTKEY_MESSAGE =
    L"キーを入力してください。\r\n\r\n入らないキーもあります。あしからずご了承ください。";
