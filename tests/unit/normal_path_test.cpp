#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shots/long_path.h"
#include "shots/normal_path.h"
#include "shots/path_prefix.h"

namespace {

struct Case {
    std::wstring path;
    std::optional<std::wstring> normalised;  // nothing: refused
};

}  // namespace

TEST(NormalPath, ReadsEachNameAsThePlatformReadsAPlainPath) {
    const Case cases[] = {
        // As it is.
        {L"C:\\shots", L"C:\\shots"},
        {L"C:\\", L"C:\\"},
        {L"c:\\Mirelo画像", L"c:\\Mirelo画像"},
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"\\\\server\\share\\shots", L"\\\\server\\share\\shots"},
        // Trailing dots and spaces go from every name, the last one and those above it.
        {L"C:\\a\\dots...", L"C:\\a\\dots"},
        {L"C:\\a\\spaces   ", L"C:\\a\\spaces"},
        {L"C:\\a\\mixed. . ", L"C:\\a\\mixed"},
        {L"C:\\dots..\\b", L"C:\\dots\\b"},
        {L"C:\\spaces  \\b.", L"C:\\spaces\\b"},
        {L"\\\\server\\share\\dots..", L"\\\\server\\share\\dots"},
        // Dots and spaces inside or before a name stay.
        {L"C:\\a.b\\ lead", L"C:\\a.b\\ lead"},
        {L"C:\\.hidden", L"C:\\.hidden"},
        // Separators: slashes, runs, and one at the end.
        {L"C:/a/b", L"C:\\a\\b"},
        {L"C:\\a\\\\b\\", L"C:\\a\\b"},
        {L"//server/share//shots/", L"\\\\server\\share\\shots"},
        {L"C:\\shots\\", L"C:\\shots"},
        // "." and "..", never above the root.
        {L"C:\\a\\.\\b", L"C:\\a\\b"},
        {L"C:\\a\\..\\b", L"C:\\b"},
        {L"C:\\a\\b\\..", L"C:\\a"},
        {L"C:\\..\\..\\b", L"C:\\b"},
        {L"C:\\a\\..", L"C:\\"},
        {L"\\\\server\\share\\..\\b", L"\\\\server\\share\\b"},
        // The long-path form is taken character for character.
        {L"\\\\?\\C:\\dots...", L"\\\\?\\C:\\dots..."},
        {L"\\\\?\\UNC\\server\\share\\a.", L"\\\\?\\UNC\\server\\share\\a."},
        {L"\\\\?\\C:\\a\\", L"\\\\?\\C:\\a\\"},
        {L"\\\\?\\C:\\", L"\\\\?\\C:\\"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\?\\C:\\a\\CON", L"\\\\?\\C:\\a\\CON"},
        // Where it is taken so, a name that no folder can have is refused as a whole, before
        // the folders above it would be made.
        {L"\\\\?\\C:\\a\\b\\q/x", std::nullopt},
        {L"\\\\?\\C:\\a\\b:c", std::nullopt},
        {L"\\\\?\\C:\\a\\b?\\c", std::nullopt},
        {L"\\\\?\\C:\\a\\b\x0001", std::nullopt},
        {L"\\\\?\\C:\\a\\..\\b", std::nullopt},
        {L"\\\\?\\C:\\a\\.", std::nullopt},
        {L"\\\\?\\C:\\a\\\\b", std::nullopt},
        {L"\\\\?\\C:\\a\\\\", std::nullopt},
        {L"\\\\?\\UNC\\server\\share\\a/b", std::nullopt},
        // Names that vanish: the files would go one folder up.
        {L"C:\\a\\...", std::nullopt},
        {L"C:\\a\\   ", std::nullopt},
        {L"C:\\a\\ . \\b", std::nullopt},
        // Characters no name holds; a colon would name a stream.
        {L"C:\\a\\b:c", std::nullopt},
        {L"C:\\a<b", std::nullopt},
        {L"C:\\a\\b?", std::nullopt},
        {L"C:\\a\\b*", std::nullopt},
        {L"C:\\a\\b|c", std::nullopt},
        {L"C:\\a\\\"b\"", std::nullopt},
        {L"C:\\a\\b\x0001", std::nullopt},
        // Devices, with an extension, trailing spaces or in any case.
        {L"C:\\a\\CON", std::nullopt},
        {L"C:\\nul\\b", std::nullopt},
        {L"C:\\a\\aux.txt", std::nullopt},
        {L"C:\\a\\COM1", std::nullopt},
        {L"C:\\a\\lpt9.", std::nullopt},
        {L"C:\\a\\COM\u00B9", std::nullopt},
        {L"C:\\a\\PRN .x", std::nullopt},
        {L"C:\\a\\CONOUT$", std::nullopt},
        // Names that only begin like a device are names.
        {L"C:\\a\\CONSOLE", L"C:\\a\\CONSOLE"},
        {L"C:\\a\\COM10", L"C:\\a\\COM10"},
        {L"C:\\a\\COM0x", L"C:\\a\\COM0x"},
        {L"C:\\a\\nul-shots", L"C:\\a\\nul-shots"},
        // Relative forms name no one place.
        {L"", std::nullopt},
        {L"shots", std::nullopt},
        {L"\\shots", std::nullopt},
        {L"C:shots", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalisedFullPath(c.path), c.normalised) << c.path;
    }
}

// The folder made, its lock file and every shot take their paths from the same reading, so a
// shot's path must carry its folder in the folder's own form.
TEST(NormalPath, AFileInAFolderTakesTheFolderFormOfTheFolder) {
    const std::wstring folders[] = {
        L"C:\\a\\dots...",         L"C:\\a\\spaces   ", L"C:\\dots..\\b. ",
        L"C:/a/./b/../c",          L"C:\\a\\",          L"C:\\",
        L"\\\\server\\share\\x..",
    };
    for (const std::wstring& folder : folders) {
        const std::wstring place = FileSystemPath(folder);
        ASSERT_FALSE(place.empty()) << folder;
        const std::wstring separator = place.back() == L'\\' ? L"" : L"\\";
        const std::wstring inFolder =
            folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\");
        EXPECT_EQ(FileSystemPath(inFolder + L"mlo-1-00000000.png"),
                  place + separator + L"mlo-1-00000000.png")
            << folder;
        EXPECT_EQ(FileSystemPath(place), place) << folder;
    }
}

TEST(NormalPath, TheFileSystemFormRefusesWhatCannotBeMadeAndWhatIsTooLong) {
    EXPECT_EQ(FileSystemPath(L"C:\\a\\dots..."), L"\\\\?\\C:\\a\\dots");
    EXPECT_EQ(FileSystemPath(L"\\\\server\\share\\a "), L"\\\\?\\UNC\\server\\share\\a");
    EXPECT_EQ(FileSystemPath(L"C:\\a\\..."), L"");
    EXPECT_EQ(FileSystemPath(L"shots"), L"");
    // The longest that fits: the prefix and the path fill the long-path form exactly.
    const std::wstring root = L"C:\\";
    const std::wstring fits =
        root + std::wstring(LONGEST_LONG_PATH - LONG_PATH_PREFIX.size() - root.size(), L'a');
    EXPECT_EQ(FileSystemPath(fits).size(), LONGEST_LONG_PATH);
    EXPECT_EQ(FileSystemPath(fits + L"a"), L"");
}
