#include <gtest/gtest.h>

#include <cstring>

#include "app/memory_profile_store.h"
#include "app/settings.h"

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
