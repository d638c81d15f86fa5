#include "settings/range_hotkeys.h"

namespace {

namespace names = settings_names;

const std::wstring NAME_ENTRY = L"RangeHotKeyName";
const std::wstring MODIFIER_ENTRY = L"RangeHotKeyModifier";
const std::wstring VKEY_ENTRY = L"RangeHotKeyVKey";

// The virtual-key codes run from 1 to 254; 0 and 255 name no key.
constexpr int32_t FIRST_VIRTUAL_KEY = 0x01;
constexpr int32_t LAST_VIRTUAL_KEY = 0xFE;

bool SameCombination(int32_t modifier, int32_t vkey, const RangeHotKey& key) {
    return key.Modifier == modifier && key.VKey == vkey;
}

}  // namespace

std::wstring RangeHotKeyNameEntry(int32_t range) {
    return NAME_ENTRY + std::to_wstring(range);
}

std::wstring RangeHotKeyModifierEntry(int32_t range) {
    return MODIFIER_ENTRY + std::to_wstring(range);
}

std::wstring RangeHotKeyVKeyEntry(int32_t range) {
    return VKEY_ENTRY + std::to_wstring(range);
}

void LoadRangeHotKeySettings(Settings& settings, ProfileStore& store) {
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        RangeHotKey key;
        key.Name = store.GetProfileString(names::Section, RangeHotKeyNameEntry(range), L"");
        if (key.IsSet()) {
            key.Modifier = store.GetProfileInt(names::Section, RangeHotKeyModifierEntry(range), 0);
            key.VKey = store.GetProfileInt(names::Section, RangeHotKeyVKeyEntry(range), 0);
        }
        settings.RangeHotKeys[static_cast<size_t>(range)] = key;
    }
}

void WriteRangeHotKey(ProfileStore& store, int32_t range, const RangeHotKey& key) {
    if (!IsRangeValue(range)) {
        return;
    }
    const RangeHotKey stored = key.IsSet() ? key : RangeHotKey{};
    store.WriteProfileString(names::Section, RangeHotKeyNameEntry(range), stored.Name);
    store.WriteProfileInt(names::Section, RangeHotKeyModifierEntry(range), stored.Modifier);
    store.WriteProfileInt(names::Section, RangeHotKeyVKeyEntry(range), stored.VKey);
}

const RangeHotKey* RangeHotKeyOf(const Settings& settings, int32_t range) {
    return IsRangeValue(range) ? &settings.RangeHotKeys[static_cast<size_t>(range)] : nullptr;
}

std::array<RangeKeyUse, RANGE_COUNT> RangeHotKeyUses(const Settings& settings) {
    std::array<RangeKeyUse, RANGE_COUNT> uses{};
    for (size_t range = 0; range < uses.size(); ++range) {
        const RangeHotKey& key = settings.RangeHotKeys[range];
        if (!key.IsSet()) {
            uses[range] = RangeKeyUse::None;
            continue;
        }
        bool taken = key.VKey < FIRST_VIRTUAL_KEY || key.VKey > LAST_VIRTUAL_KEY ||
                     SameCombination(settings.HotKeyModifier, settings.HotKeyVKey, key);
        for (size_t lower = 0; lower < range && !taken; ++lower) {
            const RangeHotKey& other = settings.RangeHotKeys[lower];
            taken = other.IsSet() && SameCombination(other.Modifier, other.VKey, key);
        }
        uses[range] = taken ? RangeKeyUse::Refused : RangeKeyUse::Register;
    }
    return uses;
}
