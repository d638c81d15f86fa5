#include <gtest/gtest.h>

#include <string>

#include "shots/full_path.h"

TEST(FullPath, OnlyPathsThatNameOnePlaceWhateverTheCurrentFolder) {
    struct Case {
        std::wstring path;
        bool full;
    };
    const Case cases[] = {
        // Drive paths, the root and a trailing backslash included.
        {L"C:\\shots", true},
        {L"c:\\", true},
        {L"Z:\\tmp\\Mirelo画像", true},
        {L"C:\\shots\\", true},
        {L"C:/shots", true},
        {L"C:\\a\\..\\b", true},
        // UNC paths need a server and a share.
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\", true},
        {L"\\\\server\\share\\shots", true},
        {L"//server/share/shots", true},
        {L"\\\\server", false},
        {L"\\\\server\\", false},
        {L"\\\\\\server\\share", false},
        // Long paths, where only backslashes separate.
        {L"\\\\?\\C:\\shots", true},
        {L"\\\\?\\C:\\", true},
        {L"\\\\?\\UNC\\server\\share\\shots", true},
        {L"\\\\?\\unc\\server\\share", true},
        {L"\\\\?\\C:/shots", false},
        {L"\\\\?\\C:", false},
        {L"\\\\?\\UNC\\server", false},
        {L"\\\\?\\shots", false},
        {L"\\\\?\\", false},
        // Device paths.
        {L"\\\\.\\C:\\shots", false},
        {L"\\\\.\\pipe\\shots", false},
        // Relative to the current folder, the current drive or a drive's current folder.
        {L"", false},
        {L".", false},
        {L"..", false},
        {L".\\shots", false},
        {L"..\\shots", false},
        {L"shots", false},
        {L"shots\\a", false},
        {L"\\shots", false},
        {L"/shots", false},
        {L"C:shots", false},
        {L"C:", false},
        {L" C:\\shots", false},
        {L"1:\\shots", false},
        {L"CD:\\shots", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
    }
}
