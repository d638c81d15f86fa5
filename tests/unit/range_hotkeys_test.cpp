// The keys of the ranges in the store: loaded by the main hotkey's rules without its default,
// stored as three values, and which of them may be registered.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <variant>

#include "settings/memory_profile_store.h"
#include "settings/range_hotkeys.h"
#include "settings/settings.h"

namespace names = settings_names;

namespace {

using Stored = std::variant<std::wstring, int32_t, MemoryProfileStore::Value>;
using Keys = std::array<RangeHotKey, RANGE_COUNT>;

// The type held in the variant picks the call on the store: a string, a number, or a raw value
// with its own type and bytes.
void Put(MemoryProfileStore& store, const std::map<std::wstring, Stored>& values) {
    for (const auto& [entry, value] : values) {
        if (const auto* text = std::get_if<std::wstring>(&value)) {
            store.WriteProfileString(names::Section, entry, *text);
        } else if (const auto* number = std::get_if<int32_t>(&value)) {
            store.WriteProfileInt(names::Section, entry, *number);
        } else {
            // Stores a value as it is, which lets a case set up a number of the wrong size.
            // std::get throws if another type is ever added to Stored without a branch here.
            store.SetRaw(names::Section, entry, std::get<MemoryProfileStore::Value>(value));
        }
    }
}

// The braces leave all other ranges without a key. The range must be from 0 to RANGE_COUNT - 1,
// since the array's index is not checked.
Keys OnlyRange(int32_t range, const RangeHotKey& key) {
    Keys keys{};
    keys[static_cast<size_t>(range)] = key;
    return keys;
}

// Used for the messages of failed checks, with one bracket per range, such as [Alt + F11 1 122].
// The name is narrowed character by character, which suits the ASCII names of these tests.
std::string Describe(const Keys& keys) {
    std::string text;
    for (const RangeHotKey& key : keys) {
        text += '[';
        text.append(key.Name.begin(), key.Name.end());
        text += ' ';
        text += std::to_string(key.Modifier);
        text += ' ';
        text += std::to_string(key.VKey);
        text += ']';
    }
    return text;
}

}  // namespace

// Keys already stored are found by these names, so a change to them would leave such keys unread.
TEST(RangeHotKeySettings, TheValueNamesCarryTheRangeNumber) {
    EXPECT_EQ(RangeHotKeyNameEntry(0), L"RangeHotKeyName0");
    EXPECT_EQ(RangeHotKeyModifierEntry(2), L"RangeHotKeyModifier2");
    EXPECT_EQ(RangeHotKeyVKeyEntry(4), L"RangeHotKeyVKey4");
}

TEST(RangeHotKeySettings, LoadFollowsTheMainHotKeysRulesWithoutItsDefault) {
    struct Case {
        std::string name;
        std::map<std::wstring, Stored> stored;
        Keys expected;
    };
    // The name decides whether a range has a key: if it is missing or empty, stored numbers are
    // ignored. With a name, a number that is missing or has the wrong size loads as 0. The list is
    // not const because a case for each range is added below.
    std::vector<Case> cases = {
        {"nothing stored", {}, Keys{}},
        {"an empty name with numbers stored",
         {{L"RangeHotKeyName2", std::wstring()},
          {L"RangeHotKeyModifier2", 1},
          {L"RangeHotKeyVKey2", 122}},
         Keys{}},
        {"numbers without a name",
         {{L"RangeHotKeyModifier1", 1}, {L"RangeHotKeyVKey1", 122}},
         Keys{}},
        {"a name without numbers",
         {{L"RangeHotKeyName3", std::wstring(L"Alt + F11")}},
         OnlyRange(3, {L"Alt + F11", 0, 0})},
        {"a number of two bytes",
         {{L"RangeHotKeyName0", std::wstring(L"Alt + F11")},
          {L"RangeHotKeyModifier0",
           MemoryProfileStore::Value{MemoryProfileStore::ValueType::Binary, {1, 0}}},
          {L"RangeHotKeyVKey0", 122}},
         OnlyRange(0, {L"Alt + F11", 0, 122})},
        {"range numbers that are no range",
         {{L"RangeHotKeyName5", std::wstring(L"Alt + F11")},
          {L"RangeHotKeyModifier5", 1},
          {L"RangeHotKeyVKey5", 122},
          {L"RangeHotKeyName-1", std::wstring(L"Alt + F12")},
          {L"RangeHotKeyName01", std::wstring(L"Alt + F10")}},
         Keys{}},
        {"the main hotkey's numbers are not a range's",
         {{names::HotKeyName, std::wstring(L"Alt + F1")},
          {names::HotKeyModifier, 1},
          {names::HotKeyVKey, 112},
          {L"RangeHotKeyName4", std::wstring(L"Shift + F2")}},
         OnlyRange(4, {L"Shift + F2", 0, 0})},
    };
    // Each range gets values of its own, so a load that mixes up two ranges fails. Range 2 has
    // Ctrl + F3 with modifier 4 and key code 114.
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        const RangeHotKey key{std::wstring(L"Ctrl + F").append(std::to_wstring(range + 1)),
                              2 + range, 112 + range};
        cases.push_back({std::string("range ").append(std::to_string(range)),
                         {{RangeHotKeyNameEntry(range), key.Name},
                          {RangeHotKeyModifierEntry(range), key.Modifier},
                          {RangeHotKeyVKeyEntry(range), key.VKey}},
                         OnlyRange(range, key)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfileStore store;
        Put(store, c.stored);
        // Taken after Put, whose own writes count as well.
        const int writes = store.WriteCount();
        Settings settings;
        LoadSettings(settings, store, std::wstring(L"C:\\Users\\kei"));
        EXPECT_EQ(settings.RangeHotKeys, c.expected) << Describe(settings.RangeHotKeys);
        EXPECT_EQ(store.WriteCount(), writes) << "loading never writes";
        // The default can be expected only where the case stores no main hotkey name. It shows
        // that the keys of the ranges leave the main hotkey alone.
        if (c.stored.count(names::HotKeyName) == 0) {
            EXPECT_EQ(settings.HotKeyName, L"Ctrl + Shift + F12") << "the main hotkey's default";
        }
    }
}

TEST(RangeHotKeySettings, StoresTheThreeValuesOfARangeAndReadsThemBack) {
    struct Case {
        std::string name;
        int32_t range;
        RangeHotKey key;
        bool stored;       // whether anything is written at all
        RangeHotKey read;  // what a load finds afterwards
    };
    const Case cases[] = {
        {"a key of the preset range",
         RANGE_PRESET,
         {L"Alt + F11", 1, 122},
         true,
         {L"Alt + F11", 1, 122}},
        {"a key of the desktop",
         RANGE_DESKTOP,
         {L"Ctrl + Shift + A", 6, 65},
         true,
         {L"Ctrl + Shift + A", 6, 65}},
        {"no key: the numbers go too", RANGE_ACTIVE_WINDOW, {L"", 1, 122}, true, {}},
        {"a range number that is no range", RANGE_COUNT, {L"Alt + F11", 1, 122}, false, {}},
        {"a negative one", -1, {L"Alt + F11", 1, 122}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfileStore store;
        // An older key of the range is replaced, value by value.
        if (IsRangeValue(c.range)) {
            // With this key in place, the case without a key would still find 1 and 112 if the
            // write left the numbers alone.
            WriteRangeHotKey(store, c.range, {L"Alt + F1", 1, 112});
        }
        const int before = store.WriteCount();
        WriteRangeHotKey(store, c.range, c.key);
        // A range takes three writes even when its key is being removed; a number that is no range
        // takes none.
        EXPECT_EQ(store.WriteCount() - before, c.stored ? 3 : 0);
        if (c.stored) {
            const std::wstring digit = std::to_wstring(c.range);
            // The fallback is a name that no case expects, so a value missing from the store is
            // not mistaken for an empty one. The -1 below does the same for the numbers.
            EXPECT_EQ(store.GetProfileString(names::Section,
                                             std::wstring(L"RangeHotKeyName").append(digit), L"?"),
                      c.read.Name);
            EXPECT_EQ(store.GetProfileInt(names::Section,
                                          std::wstring(L"RangeHotKeyModifier").append(digit), -1),
                      c.read.Modifier);
            EXPECT_EQ(store.GetProfileInt(names::Section,
                                          std::wstring(L"RangeHotKeyVKey").append(digit), -1),
                      c.read.VKey);
        }
        Settings settings;
        LoadRangeHotKeySettings(settings, store);
        const Keys expected = IsRangeValue(c.range) ? OnlyRange(c.range, c.read) : Keys{};
        // The whole array is compared, so a write that landed in another range would be seen too.
        EXPECT_EQ(settings.RangeHotKeys, expected) << Describe(settings.RangeHotKeys);
    }
}

TEST(RangeHotKeySettings, AKeyOfARangeIsLookedUpOnlyForARange) {
    Settings settings;
    settings.RangeHotKeys[RANGE_PRESET] = {L"Alt + F11", 1, 122};
    // RangeHotKeyOf gives null only for a number that is no range; a range without a key gives a
    // key that is not set. Callers therefore have two things to check. The ASSERT guards the
    // dereference that follows.
    ASSERT_NE(RangeHotKeyOf(settings, RANGE_PRESET), nullptr);
    EXPECT_EQ(RangeHotKeyOf(settings, RANGE_PRESET)->Name, L"Alt + F11");
    EXPECT_FALSE(RangeHotKeyOf(settings, RANGE_DESKTOP)->IsSet());
    EXPECT_EQ(RangeHotKeyOf(settings, RANGE_COUNT), nullptr);
    EXPECT_EQ(RangeHotKeyOf(settings, -1), nullptr);
}

TEST(RangeHotKeySettings, AKeyIsRefusedWhenItCannotBeOneOrTheProgramHasItsCombination) {
    using Use = RangeKeyUse;
    const RangeHotKey NONE{};
    const RangeHotKey altF11{L"Alt + F11", 1, 122};
    // The modifier 6 is Ctrl (2) plus Shift (4) in the numbering of RegisterHotKey, and 123 is the
    // virtual key of F12.
    const RangeHotKey mainKey{L"Ctrl + Shift + F12", 6, 123};
    struct Case {
        std::string name;
        Keys keys;
        // The entry at an index is the verdict on the range with that number.
        std::array<Use, RANGE_COUNT> expected;
    };
    // Combinations are compared by modifier and key code, not by name, and a key without a name
    // counts as none whatever its numbers are. Ranges are taken from the lowest number up: with 1
    // and 122 in ranges 1, 3 and 4, range 1 registers and the others are refused. Among the key
    // codes tried, 1 and 254 pass, while 0, -122, 255 and 256 are refused.
    const Case cases[] = {
        {"no keys", Keys{}, {Use::None, Use::None, Use::None, Use::None, Use::None}},
        {"one key",
         OnlyRange(2, altF11),
         {Use::None, Use::None, Use::Register, Use::None, Use::None}},
        {"the main hotkey's combination",
         OnlyRange(4, mainKey),
         {Use::None, Use::None, Use::None, Use::None, Use::Refused}},
        {"the main hotkey's numbers under no name",
         OnlyRange(4, {L"", 6, 123}),
         {Use::None, Use::None, Use::None, Use::None, Use::None}},
        {"two ranges with one combination: the lower keeps it",
         Keys{{NONE, altF11, NONE, {L"Alt + F11 again", 1, 122}, altF11}},
         {Use::None, Use::Register, Use::None, Use::Refused, Use::Refused}},
        {"one key with other modifiers",
         Keys{{altF11, {L"Ctrl + F11", 2, 122}, NONE, NONE, NONE}},
         {Use::Register, Use::Register, Use::None, Use::None, Use::None}},
        {"the main key without its modifiers",
         OnlyRange(0, {L"F12", 0, 123}),
         {Use::Register, Use::None, Use::None, Use::None, Use::None}},
        {"no key code",
         OnlyRange(1, {L"Alt + F11", 1, 0}),
         {Use::None, Use::Refused, Use::None, Use::None, Use::None}},
        {"key codes that name no key",
         Keys{{{L"a", 1, 255}, {L"b", 1, 256}, {L"c", 1, -122}, {L"d", 1, 1}, {L"e", 1, 254}}},
         {Use::Refused, Use::Refused, Use::Refused, Use::Register, Use::Register}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        // The main hotkey is set in every case, so the verdicts do not hang on its default.
        settings.HotKeyName = mainKey.Name;
        settings.HotKeyModifier = mainKey.Modifier;
        settings.HotKeyVKey = mainKey.VKey;
        settings.RangeHotKeys = c.keys;
        EXPECT_EQ(RangeHotKeyUses(settings), c.expected);
    }
}
