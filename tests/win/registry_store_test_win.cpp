// The settings store on the real registry.

#include <gtest/gtest.h>
#include <windows.h>

#include "settings/registry_profile_store_win.h"
#include "settings/settings.h"

namespace names = settings_names;

namespace {

constexpr wchar_t COMPANY[] = L"MireloStoreTestCompany";
constexpr wchar_t COMPANY_PATH[] = L"Software\\MireloStoreTestCompany";
constexpr wchar_t SETTINGS_PATH[] = L"Software\\MireloStoreTestCompany\\Mirelo\\Settings";

bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_PATH, 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

class RegistryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, COMPANY_PATH); }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, COMPANY_PATH);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, COMPANY_PATH);
    }
    RegistryProfileStore store{COMPANY, L"Mirelo"};
};

}  // namespace

TEST_F(RegistryStoreTest, FirstLoadGivesDefaultsAndLeavesTheEmptyKeyPath) {
    ASSERT_FALSE(KeyExists(COMPANY_PATH));
    Settings settings;
    LoadSettings(settings, store, std::wstring(L"C:\\users\\kei"));

    EXPECT_EQ(settings.HotKeyName, L"Ctrl + Shift + F12");
    EXPECT_EQ(settings.SaveDirectory, L"C:\\users\\kei\\Mirelo画像");
    EXPECT_TRUE(KeyExists(SETTINGS_PATH));

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_PATH, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 99;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    EXPECT_EQ(values, 0u) << "loading stores nothing";
}

TEST_F(RegistryStoreTest, WritesUseDwordAndSzAndReadBack) {
    store.WriteProfileInt(names::Section, names::ContinuousInerval, -7);
    store.WriteProfileString(names::Section, names::SaveDirectory, L"D:\\写真\\");
    store.WriteProfileString(names::Section, names::HotKeyName, L"");

    EXPECT_EQ(store.GetProfileInt(names::Section, names::ContinuousInerval, 30), -7);
    EXPECT_EQ(store.GetProfileString(names::Section, names::SaveDirectory, L"x"), L"D:\\写真\\");
    EXPECT_EQ(store.GetProfileString(names::Section, names::HotKeyName, L"default"), L"")
        << "an existing empty text is the empty text";

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_PATH, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    ::RegQueryValueExW(key, names::ContinuousInerval.c_str(), nullptr, &type, nullptr, nullptr);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ::RegQueryValueExW(key, names::SaveDirectory.c_str(), nullptr, &type, nullptr, nullptr);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ::RegCloseKey(key);
}

TEST_F(RegistryStoreTest, NumbersReadFourBytesOfAnyTypeOnly) {
    const DWORD four = 3;
    const unsigned long long eight = 3;
    const BYTE two[2] = {3, 0};
    const wchar_t oneChar[] = L"a";  // two UTF-16 units with the terminator: four bytes
    SetRaw(L"Binary4", REG_BINARY, &four, 4);
    SetRaw(L"Qword", REG_QWORD, &eight, 8);
    SetRaw(L"Binary2", REG_BINARY, two, 2);
    SetRaw(L"Text4", REG_SZ, oneChar, 4);

    EXPECT_EQ(store.GetProfileInt(names::Section, L"Binary4", 9), 3);
    EXPECT_EQ(store.GetProfileInt(names::Section, L"Qword", 9), 9);
    EXPECT_EQ(store.GetProfileInt(names::Section, L"Binary2", 9), 9);
    EXPECT_EQ(store.GetProfileInt(names::Section, L"Text4", 9), 0x61);
    EXPECT_EQ(store.GetProfileInt(names::Section, L"Missing", 9), 9);
    EXPECT_EQ(store.GetProfileString(names::Section, L"Missing", L"dflt"), L"dflt");
}

TEST_F(RegistryStoreTest, UnregisterKeepsTheCompanyKeyOnlyForAnotherApplication) {
    store.WriteProfileInt(names::Section, names::Continuous, 1);
    store.Unregister();
    EXPECT_FALSE(KeyExists(L"Software\\MireloStoreTestCompany\\Mirelo"));
    EXPECT_FALSE(KeyExists(COMPANY_PATH)) << "nothing else lived under the company key";

    store.WriteProfileInt(names::Section, names::Continuous, 1);
    RegistryProfileStore sibling(COMPANY, L"OtherApp");
    sibling.WriteProfileInt(L"Settings", L"Anything", 1);
    store.Unregister();
    EXPECT_FALSE(KeyExists(L"Software\\MireloStoreTestCompany\\Mirelo"));
    EXPECT_TRUE(KeyExists(L"Software\\MireloStoreTestCompany\\OtherApp"));
}
