#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "dialogs/hotkey_name.h"

namespace {

constexpr uint32_t VK_A = 0x41;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_UNNAMED = 0xE8;

// A keyboard layout in miniature. Extended and plain lookups give different names, as real
// layouts do (Insert shares its scan code with the keypad's 0), so that a lookup with the
// wrong extended bit shows in the result.
std::wstring FakeKeyName(uint32_t vk, bool extended) {
    static const std::map<std::pair<uint32_t, bool>, std::wstring> names = {
        {{HOTKEY_VK_CONTROL, false}, L"Ctrl"},
        {{HOTKEY_VK_CONTROL, true}, L"Right Ctrl"},
        {{HOTKEY_VK_SHIFT, false}, L"Shift"},
        {{HOTKEY_VK_SHIFT, true}, L"Right Shift"},
        {{HOTKEY_VK_MENU, false}, L"Alt"},
        {{HOTKEY_VK_MENU, true}, L"Right Alt"},
        {{VK_A, false}, L"A"},
        {{VK_F12, false}, L"F12"},
        {{VK_INSERT, false}, L"Num 0"},
        {{VK_INSERT, true}, L"Insert"},
    };
    auto found = names.find({vk, extended});
    return found != names.end() ? found->second : std::wstring();
}

struct HotKeyCase {
    const char* label;
    uint32_t vk;
    uint32_t flags;
    const wchar_t* name;
    uint32_t modifiers;
};

const HotKeyCase CASES[] = {
    {"single key", VK_F12, 0, L"F12", 0},
    {"shift alt a", VK_A, HOTKEY_FLAG_ALT | HOTKEY_FLAG_SHIFT, L"Shift + Alt + A", 5},
    {"ctrl shift f12", VK_F12, HOTKEY_FLAG_SHIFT | HOTKEY_FLAG_CONTROL, L"Ctrl + Shift + F12", 6},
    {"all three", VK_F12, HOTKEY_FLAG_ALT | HOTKEY_FLAG_CONTROL | HOTKEY_FLAG_SHIFT,
     L"Ctrl + Shift + Alt + F12", 7},
    {"extended key", VK_INSERT, HOTKEY_FLAG_EXTENDED, L"Insert", 0},
    {"extended with ctrl", VK_INSERT, HOTKEY_FLAG_EXTENDED | HOTKEY_FLAG_CONTROL, L"Ctrl + Insert",
     2},
    {"plain keypad key", VK_INSERT, 0, L"Num 0", 0},
    {"nothing pressed", 0, 0, L"", 0},
    {"unnamed key alone", VK_UNNAMED, 0, L"", 0},
    {"modifier alone", 0, HOTKEY_FLAG_CONTROL, L"Ctrl + ", 2},
};

}  // namespace

TEST(HotKeyName, NamesAndModifiersForEachCombination) {
    for (const HotKeyCase& c : CASES) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HotKeyDisplayName(HotKeyValue{c.vk, c.flags}, FakeKeyName), c.name);
        EXPECT_EQ(HotKeyModifiersFromFlags(c.flags), c.modifiers);
    }
}

TEST(HotKeyName, EachControlFlagMapsToItsRegisterFlag) {
    const std::pair<uint32_t, uint32_t> table[] = {
        {HOTKEY_FLAG_SHIFT, 4},
        {HOTKEY_FLAG_CONTROL, 2},
        {HOTKEY_FLAG_ALT, 1},
        {HOTKEY_FLAG_EXTENDED, 0},
        // Bits beyond the four flags never turn into MOD_WIN (8) or anything else.
        {0xF0, 0},
        {0xFF, 7}};
    for (auto [flags, modifiers] : table) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(HotKeyModifiersFromFlags(flags), modifiers);
    }
}

TEST(HotKeyName, ControlValueSplitsIntoKeyAndFlags) {
    HotKeyValue value = SplitHotKeyValue(0x0000037Bu);
    EXPECT_EQ(value.VirtualKey, VK_F12);
    EXPECT_EQ(value.Flags, HOTKEY_FLAG_CONTROL | HOTKEY_FLAG_SHIFT);

    // Only the low word carries the value.
    value = SplitHotKeyValue(0xABCD0841u);
    EXPECT_EQ(value.VirtualKey, VK_A);
    EXPECT_EQ(value.Flags, HOTKEY_FLAG_EXTENDED);
}
