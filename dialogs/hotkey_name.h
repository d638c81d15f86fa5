#pragma once
// The hotkey's display name and RegisterHotKey flags, formed from the value of a hot key
// control. The names of single keys come from the caller (the keyboard layout on Windows).

#include <cstdint>
#include <functional>
#include <string>

#include "settings/modifier_keys.h"

// Flags of a hot key control value (HOTKEYF_*).
constexpr uint32_t HOTKEY_FLAG_SHIFT = 0x01;
constexpr uint32_t HOTKEY_FLAG_CONTROL = 0x02;
constexpr uint32_t HOTKEY_FLAG_ALT = 0x04;
constexpr uint32_t HOTKEY_FLAG_EXTENDED = 0x08;

inline const std::wstring HOTKEY_NAME_SEPARATOR = L" + ";

// A hot key control's value: the virtual key in the low byte, the flags in the next one.
struct HotKeyValue {
    uint32_t VirtualKey = 0;
    uint32_t Flags = 0;
};

inline HotKeyValue SplitHotKeyValue(uint32_t controlValue) {
    return HotKeyValue{controlValue & 0xFFu, (controlValue >> 8) & 0xFFu};
}

// The name of one key: (virtual key, looked up as an extended key).
using KeyNameLookup = std::function<std::wstring(uint32_t virtualKey, bool extended)>;

// Ctrl, Shift and Alt names in that order, each followed by " + ", then the key's own name;
// empty when the value holds neither a key nor a flag.
std::wstring HotKeyDisplayName(const HotKeyValue& value, const KeyNameLookup& keyName);

// MOD_* flags for RegisterHotKey. The extended-key flag has no counterpart and is dropped;
// the Windows key is never among the results.
uint32_t HotKeyModifiersFromFlags(uint32_t flags);
