#pragma once
// The hotkeys of the ranges in the store, and which of them may be registered. They follow the
// main hotkey's rules, but have no default: a range has no key until the user gives it one.

#include <array>
#include <cstdint>
#include <string>

#include "settings/profile_store.h"
#include "settings/settings.h"

// The names of range R's values: RangeHotKeyName<R>, RangeHotKeyModifier<R>, RangeHotKeyVKey<R>.
std::wstring RangeHotKeyNameEntry(int32_t range);
std::wstring RangeHotKeyModifierEntry(int32_t range);
std::wstring RangeHotKeyVKeyEntry(int32_t range);

// Loads the key of every range. The numbers are read only when a name is stored, as with the
// main hotkey; an empty or missing name is no key, whatever numbers are stored.
void LoadRangeHotKeySettings(Settings& settings, ProfileStore& store);

// Stores a range's key: its name, modifiers and key code, in this order, the empty name and
// zeros for no key. A value that is no range stores nothing.
void WriteRangeHotKey(ProfileStore& store, int32_t range, const RangeHotKey& key);

// The key of a range, or null for a value that is no range.
const RangeHotKey* RangeHotKeyOf(const Settings& settings, int32_t range);

enum class RangeKeyUse {
    None,      // the range has no key
    Register,  // to be registered
    Refused,   // cannot be registered: no usable key code, or a combination the program has
};

// For every range, whether its key is to be registered. A combination is the main hotkey's, or
// that of a lower range's key, before it is this range's: the key that has it keeps it, and
// this one is refused. The system would refuse the same combination twice on one window only on
// some versions; the program does not leave it to that.
std::array<RangeKeyUse, RANGE_COUNT> RangeHotKeyUses(const Settings& settings);
