#include "dialogs/hotkey_input_dialog_win.h"

#include <commctrl.h>

#include "dialogs/hotkey_name.h"
#include "framework/application_win.h"
#include "resources/resource.h"

static_assert(HOTKEY_FLAG_SHIFT == HOTKEYF_SHIFT && HOTKEY_FLAG_CONTROL == HOTKEYF_CONTROL &&
              HOTKEY_FLAG_ALT == HOTKEYF_ALT && HOTKEY_FLAG_EXTENDED == HOTKEYF_EXT);

namespace {

constexpr LONG EXTENDED_KEY_BIT = 1L << 24;
constexpr int KEY_NAME_CAPACITY = 64;

}  // namespace

std::wstring KeyNameText(uint32_t virtualKey, bool extended) {
    UINT scanCode = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    LONG keyData = static_cast<LONG>(scanCode << 16);
    if (extended) {
        keyData |= EXTENDED_KEY_BIT;
    }
    wchar_t name[KEY_NAME_CAPACITY] = {};
    int length = ::GetKeyNameTextW(keyData, name, KEY_NAME_CAPACITY);
    return length > 0 ? std::wstring(name, static_cast<size_t>(length)) : std::wstring();
}

CHotKeyInputDialog::CHotKeyInputDialog() : fw::ModalDialog(IDD_HOTKEY_INPUT) {}

CHotKeyInputDialog::~CHotKeyInputDialog() = default;

bool CHotKeyInputDialog::OnInitDialog() {
    // The control starts empty and without rules, so that any key, with or without
    // modifiers, is accepted and the current hotkey is not suggested.
    HotKeyControl = Item(IDC_HOTKEY);
    return fw::ModalDialog::OnInitDialog();
}

void CHotKeyInputDialog::OnOK() {
    auto value = static_cast<uint32_t>(::SendMessageW(HotKeyControl, HKM_GETHOTKEY, 0, 0));
    HotKeyValue key = SplitHotKeyValue(value);
    std::wstring name = HotKeyDisplayName(key, KeyNameText);
    if (name.empty()) {
        fw::MessageBox(EMPTY_HOTKEY_MESSAGE, MB_OK | MB_ICONEXCLAMATION);
        // The message box gives the focus back to the OK button that was pressed; the user's
        // next try is a key press, which only the key field takes.
        FocusItem(HotKeyControl);
        return;
    }
    KeyName = name;
    VirtualKey = key.VirtualKey;
    Modifiers = HotKeyModifiersFromFlags(key.Flags);
    fw::ModalDialog::OnOK();
}
