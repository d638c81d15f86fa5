#include "dialogs/hotkey_name.h"

std::wstring HotKeyDisplayName(const HotKeyValue& value, const KeyNameLookup& keyName) {
    if (value.VirtualKey == 0 && value.Flags == 0) {
        return {};
    }
    std::wstring name;
    // The order is fixed, whatever order the user pressed the modifiers in.
    if ((value.Flags & HOTKEY_FLAG_CONTROL) != 0) {
        name += keyName(HOTKEY_VK_CONTROL, false) + HOTKEY_NAME_SEPARATOR;
    }
    if ((value.Flags & HOTKEY_FLAG_SHIFT) != 0) {
        name += keyName(HOTKEY_VK_SHIFT, false) + HOTKEY_NAME_SEPARATOR;
    }
    if ((value.Flags & HOTKEY_FLAG_ALT) != 0) {
        name += keyName(HOTKEY_VK_MENU, false) + HOTKEY_NAME_SEPARATOR;
    }
    name += keyName(value.VirtualKey, (value.Flags & HOTKEY_FLAG_EXTENDED) != 0);
    return name;
}

uint32_t HotKeyModifiersFromFlags(uint32_t flags) {
    uint32_t modifiers = 0;
    if ((flags & HOTKEY_FLAG_SHIFT) != 0) {
        modifiers |= HOTKEY_MOD_SHIFT;
    }
    if ((flags & HOTKEY_FLAG_CONTROL) != 0) {
        modifiers |= HOTKEY_MOD_CONTROL;
    }
    if ((flags & HOTKEY_FLAG_ALT) != 0) {
        modifiers |= HOTKEY_MOD_ALT;
    }
    return modifiers;
}
