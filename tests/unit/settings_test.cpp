#include <gtest/gtest.h>

#include <cstring>

#include "settings/memory_profile_store.h"
#include "settings/settings.h"

namespace names = settings_names;

namespace {

MemoryProfileStore::Value RawBytes(std::vector<uint8_t> bytes) {
    return {MemoryProfileStore::ValueType::Binary, std::move(bytes)};
}

MemoryProfileStore::Value RawNumber(int32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return RawBytes(bytes);
}

Settings Load(MemoryProfileStore& store,
              const std::optional<std::wstring>& profile = std::wstring(L"C:\\Users\\kei")) {
    Settings settings;
    LoadSettings(settings, store, profile);
    return settings;
}

}  // namespace

TEST(SettingsLoad, FirstStartGivesEveryDefaultAndCreatesTheSection) {
    MemoryProfileStore store;
    Settings s = Load(store);

    EXPECT_EQ(s.HotKeyName, L"Ctrl + Shift + F12");
    EXPECT_EQ(s.HotKeyModifier, 6);
    EXPECT_EQ(s.HotKeyVKey, 123);
    EXPECT_EQ(s.ScreenShotRange, RANGE_DESKTOP);
    EXPECT_EQ(s.Continuous, 0);
    EXPECT_EQ(s.SaveDirectory, L"C:\\Users\\kei\\Mirelo画像");
    EXPECT_EQ(s.BeepOnSuccess, 1);
    EXPECT_EQ(s.EncoderThreads, 4);
    EXPECT_EQ(s.ContinuousInerval, 30);
    EXPECT_EQ(s.NoBeepOnContinuous, 1);
    EXPECT_EQ(s.SSFormat, FORMAT_PNG);
    EXPECT_EQ(s.SSRect, Rect{});
    EXPECT_EQ(s.ShowBalloonOnStartup, 1);
    EXPECT_EQ(s.CopyToClipboard, 0) << "no clipboard unless the user asks for it";
    EXPECT_EQ(s.ShowBalloonOnSave, 0) << "no saved notice unless the user asks for it";
    EXPECT_EQ(s.SetRangeOnNextHotKey, 0);
    EXPECT_EQ(s.DeleteSettingsAtExit, 0);

    EXPECT_TRUE(store.HasSection(names::Section));
    EXPECT_EQ(store.WriteCount(), 0) << "loading never writes";
}

TEST(SettingsLoad, DefaultSaveFolderFollowsTheProfileFolder) {
    struct Case {
        std::optional<std::wstring> profile;
        std::wstring expected;
    };
    const Case cases[] = {
        {std::nullopt, L"c:\\Mirelo画像"},
        {std::wstring(L"D:\\"), L"D:\\Mirelo画像"},
        {std::wstring(L""), L"\\Mirelo画像"},
    };
    for (const Case& c : cases) {
        MemoryProfileStore store;
        EXPECT_EQ(Load(store, c.profile).SaveDirectory, c.expected);
    }
}

TEST(SettingsLoad, HotKeyNumbersCountOnlyWithAStoredName) {
    {
        MemoryProfileStore store;
        store.WriteProfileString(names::Section, names::HotKeyName, L"");
        store.WriteProfileInt(names::Section, names::HotKeyModifier, 1);
        store.WriteProfileInt(names::Section, names::HotKeyVKey, 65);
        Settings s = Load(store);
        EXPECT_EQ(s.HotKeyName, L"Ctrl + Shift + F12");
        EXPECT_EQ(s.HotKeyModifier, 6);
        EXPECT_EQ(s.HotKeyVKey, 123);
    }
    {
        MemoryProfileStore store;
        store.WriteProfileString(names::Section, names::HotKeyName, L"Alt + A");
        store.WriteProfileInt(names::Section, names::HotKeyVKey, 65);
        Settings s = Load(store);
        EXPECT_EQ(s.HotKeyName, L"Alt + A");
        EXPECT_EQ(s.HotKeyModifier, 6) << "missing modifier value gives its default";
        EXPECT_EQ(s.HotKeyVKey, 65);
    }
}

TEST(SettingsLoad, NumbersReadFourBytesOfAnyTypeAndDefaultOtherwise) {
    struct Case {
        const char* what;
        MemoryProfileStore::Value stored;
        int32_t expected;
    };
    const Case cases[] = {
        {"binary of four bytes", RawNumber(3), 3},
        {"two bytes", RawBytes({3, 0}), RANGE_DESKTOP},
        {"eight bytes", RawBytes({3, 0, 0, 0, 0, 0, 0, 0}), RANGE_DESKTOP},
        {"no bytes", RawBytes({}), RANGE_DESKTOP},
    };
    for (const Case& c : cases) {
        MemoryProfileStore store;
        store.SetRaw(names::Section, names::ScreenShotRange, c.stored);
        EXPECT_EQ(Load(store).ScreenShotRange, c.expected) << c.what;
    }
}

TEST(SettingsLoad, StoredValuesAreUsedUnchangedExceptTheEncoderCount) {
    MemoryProfileStore store;
    store.WriteProfileString(names::Section, names::SaveDirectory, L"");
    store.WriteProfileInt(names::Section, names::ContinuousInerval, 5);
    store.WriteProfileInt(names::Section, names::SSFormat, 7);
    store.WriteProfileInt(names::Section, names::ScreenShotRange, 9);
    store.WriteProfileInt(names::Section, names::SSRectLeft, -10);
    store.WriteProfileInt(names::Section, names::SSRectTop, 20);
    store.WriteProfileInt(names::Section, names::SSRectRight, 300);
    store.WriteProfileInt(names::Section, names::SSRectBottom, 400);
    store.WriteProfileInt(names::Section, names::ShowBalloonOnStartup, 0);
    Settings s = Load(store);

    EXPECT_EQ(s.SaveDirectory, L"") << "a stored empty folder is not replaced by the default";
    EXPECT_EQ(s.ContinuousInerval, 5);
    EXPECT_EQ(s.SSFormat, 7);
    EXPECT_STREQ(ShotExtension(s.SSFormat), L".png");
    EXPECT_EQ(s.ScreenShotRange, 9);
    EXPECT_EQ(s.SSRect, (Rect{-10, 20, 300, 400}));
    EXPECT_EQ(s.ShowBalloonOnStartup, 0);
}

TEST(SettingsLoad, EncoderCountIsBroughtIntoItsUsableRange) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 1}, {-5, 1}, {INT32_MIN, 1}, {1, 1}, {4, 4}, {100, 100}, {101, 100}, {INT32_MAX, 100},
    };
    for (auto [stored, expected] : cases) {
        MemoryProfileStore store;
        store.WriteProfileInt(names::Section, names::EncoderThreads, stored);
        EXPECT_EQ(Load(store).EncoderThreads, expected) << stored;
    }
}

// The check boxes added later, both off by default: each read as the older on/off values are.
TEST(SettingsLoad, CopyToClipboardAndShowBalloonOnSaveReadLikeTheOtherOnOffValues) {
    const struct {
        const std::wstring& name;
        int32_t Settings::*field;
        int32_t Settings::*other;  // the other one, which must keep its default
    } values[] = {
        {names::CopyToClipboard, &Settings::CopyToClipboard, &Settings::ShowBalloonOnSave},
        {names::ShowBalloonOnSave, &Settings::ShowBalloonOnSave, &Settings::CopyToClipboard}};
    struct Case {
        const char* what;
        std::optional<MemoryProfileStore::Value> stored;  // nothing: no value at all
        int32_t expected;
    };
    auto text = [](const std::wstring& value) {
        std::vector<uint8_t> bytes;
        for (wchar_t unit : value + L'\0') {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        return MemoryProfileStore::Value{MemoryProfileStore::ValueType::Text, bytes};
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0},
        {"0", RawNumber(0), 0},
        {"1", RawNumber(1), 1},
        // On is any value but 0, used as it is stored.
        {"7", RawNumber(7), 7},
        {"-1", RawNumber(-1), -1},
        {"two bytes", RawBytes({1, 0}), 0},
        {"eight bytes", RawBytes({1, 0, 0, 0, 0, 0, 0, 0}), 0},
        {"no bytes", RawBytes({}), 0},
        // Four bytes of any type count: the text "1" and its terminator are 0x31 and 0.
        {"the text 1", text(L"1"), 0x31},
        {"a longer text", text(L"on"), 0},
    };
    for (const auto& value : values) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(value.name.begin(), value.name.end()));
            MemoryProfileStore store;
            if (c.stored) {
                store.SetRaw(names::Section, value.name, *c.stored);
            }
            const Settings s = Load(store);
            EXPECT_EQ(s.*value.field, c.expected) << c.what;
            EXPECT_EQ(s.*value.other, 0) << c.what;
            EXPECT_EQ(s.ShowBalloonOnStartup, 1) << c.what << ": the values around it keep theirs";
            EXPECT_EQ(s.BeepOnSuccess, 1) << c.what;
            EXPECT_EQ(store.WriteCount(), 0) << c.what;
        }
    }
}
