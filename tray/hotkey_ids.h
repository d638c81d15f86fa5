#pragma once
// The identifiers of the program's hotkeys on the frame's window: the main hotkey, and one for
// the key of each range, which follow it.

#include <cstdint>
#include <optional>

#include "settings/settings.h"

constexpr int HOTKEY_ID = 1;
// Range R's key is registered as RANGE_HOTKEY_FIRST_ID + R.
constexpr int RANGE_HOTKEY_FIRST_ID = 2;

constexpr int RangeHotKeyId(int32_t range) {
    return RANGE_HOTKEY_FIRST_ID + range;
}

// The range whose key has this identifier; nothing for the main hotkey and any other.
constexpr std::optional<int32_t> RangeOfHotKeyId(int id) {
    if (id < RANGE_HOTKEY_FIRST_ID || !IsRangeValue(id - RANGE_HOTKEY_FIRST_ID)) {
        return std::nullopt;
    }
    return id - RANGE_HOTKEY_FIRST_ID;
}
