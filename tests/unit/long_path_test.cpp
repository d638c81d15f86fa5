#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shots/long_path.h"

TEST(LongPath, DrivesAndSharesTakeThePrefixOnce) {
    struct Case {
        std::wstring path;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\shots", L"\\\\?\\C:\\shots"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"Z:\\tmp\\Mirelo画像\\", L"\\\\?\\Z:\\tmp\\Mirelo画像\\"},
        {L"\\\\server\\share\\shots", L"\\\\?\\UNC\\server\\share\\shots"},
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\?\\C:\\shots", L"\\\\?\\C:\\shots"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithLongPathPrefix(c.path), c.expected) << c.path;
    }
}

TEST(LongPath, FoldersAreMadeFromTheOneBelowTheRootDown) {
    struct Case {
        std::wstring path;
        std::vector<std::wstring> folders;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\a\\bb\\c", {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a\\bb", L"\\\\?\\C:\\a\\bb\\c"}},
        {L"\\\\?\\C:\\a\\bb\\", {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a\\bb"}},
        {L"\\\\?\\C:\\a\\\\b", {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a\\\\b"}},
        {L"\\\\?\\C:\\", {}},
        {L"\\\\?\\C:", {}},
        {L"\\\\?\\UNC\\server\\share\\a\\b",
         {L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a\\b"}},
        {L"\\\\?\\unc\\server\\share\\a", {L"\\\\?\\unc\\server\\share\\a"}},
        {L"\\\\?\\UNC\\server\\share", {}},
        {L"\\\\?\\UNC\\server\\share\\", {}},
        {L"\\\\?\\UNC\\server", {}},
        // Not in the long-path form: nothing is made from it.
        {L"C:\\a\\b", {}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldersBelowRoot(c.path), c.folders) << c.path;
    }
    // Any length: the point of the long-path form.
    std::wstring deep = L"\\\\?\\D:";
    std::vector<std::wstring> expected;
    for (int level = 0; level < 40; ++level) {
        deep += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + level % 26));
        expected.push_back(deep);
    }
    EXPECT_EQ(FoldersBelowRoot(deep), expected);
}

TEST(LongPath, ThePlainFormTakesThePrefixAwayAgain) {
    struct Case {
        std::wstring path;
        std::wstring plain;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\shots", L"C:\\shots"},
        {L"\\\\?\\UNC\\server\\share\\a", L"\\\\server\\share\\a"},
        {L"\\\\?\\unc\\server\\share", L"\\\\server\\share"},
        {L"C:\\shots", L"C:\\shots"},
        {L"\\\\server\\share", L"\\\\server\\share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutLongPathPrefix(c.path), c.plain) << c.path;
    }
}
