#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "shots/join_path.h"
#include "shots/shot_names.h"

namespace {

const std::wstring PREFIX = L"mlo-1700000000-";

}  // namespace

TEST(JoinPath, OneBackslashBetweenFolderAndName) {
    struct Case {
        std::wstring folder;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\Users\\a\\Pictures", L"C:\\Users\\a\\Pictures\\x.png"},
        {L"C:\\Users\\a\\Pictures\\", L"C:\\Users\\a\\Pictures\\x.png"},
        {L"C:\\", L"C:\\x.png"},
        {L"", L"\\x.png"},
        {L"D:", L"D:\\x.png"},
        {L"\\\\server\\share", L"\\\\server\\share\\x.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, L"x.png"), c.expected);
    }
}

TEST(ShotNames, UnixSecondsTruncateAndWrapBeforeNineteenSeventy) {
    struct Case {
        uint64_t ticks;
        uint64_t seconds;
    };
    const Case cases[] = {
        {UNIX_EPOCH_FILETIME_TICKS, 0},
        {UNIX_EPOCH_FILETIME_TICKS + 9999999, 0},
        {UNIX_EPOCH_FILETIME_TICKS + 10000000, 1},
        {UNIX_EPOCH_FILETIME_TICKS + 1700000000ULL * 10000000ULL + 9999999, 1700000000},
        // 2023-11-14 22:13:20 UTC, as SystemTimeToFileTime gives it.
        {133444736000000000ULL, 1700000000},
        // One tick before 1970: (2^64 - 1) / 10^7.
        {UNIX_EPOCH_FILETIME_TICKS - 1, 1844674407370ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnixSecondsFromFileTime(c.ticks), c.seconds) << c.ticks;
    }
}

TEST(ShotNames, PrefixIsTheSignedDecimalSeconds) {
    EXPECT_EQ(ShotPrefix(1700000000), L"mlo-1700000000-");
    EXPECT_EQ(ShotPrefix(0), L"mlo-0-");
    EXPECT_EQ(ShotPrefix(1700000001), L"mlo-1700000001-");
    EXPECT_EQ(ShotPrefix(18446744073709551615ULL), L"mlo--1-");
}

TEST(ShotNames, ShotPathHasEightDigitsAndTheFormatsExtension) {
    struct Case {
        std::wstring folder;
        int32_t number;
        int32_t format;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\shots", 7, FORMAT_PNG, L"C:\\shots\\mlo-1700000000-00000007.png"},
        {L"C:\\shots\\", 7, FORMAT_JPEG, L"C:\\shots\\mlo-1700000000-00000007.jpg"},
        {L"C:\\shots", 0, 5, L"C:\\shots\\mlo-1700000000-00000000.png"},
        {L"C:\\shots", 12345678, -1, L"C:\\shots\\mlo-1700000000-12345678.png"},
        {L"C:\\shots", 123456789, FORMAT_JPEG, L"C:\\shots\\mlo-1700000000-123456789.jpg"},
        {L"", 13, FORMAT_PNG, L"\\mlo-1700000000-00000013.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShotFilePath(c.folder, PREFIX, c.number, c.format), c.expected);
    }
}

TEST(ShotNames, LockFileAndSearchPatternJoinTheFolderOnce) {
    for (const std::wstring folder : {L"C:\\shots", L"C:\\shots\\"}) {
        EXPECT_EQ(LockFilePath(folder, PREFIX), L"C:\\shots\\mlo-1700000000-.tmp");
        EXPECT_EQ(ShotSearchPattern(folder, PREFIX), L"C:\\shots\\mlo-1700000000-*.*");
    }
}

TEST(ShotNames, ATemporaryShotNameBelongsToItsPrefixAndIsNoShotName) {
    // Every shot the program can name, written under its temporary name: the clean-up finds
    // the shot's prefix in it, the numbering scan the shot's number, and no shot name is it.
    struct Shot {
        std::wstring prefix;
        int32_t number;
        int32_t format;
    };
    const Shot shots[] = {
        {PREFIX, 7, FORMAT_PNG},
        {PREFIX, 0, FORMAT_JPEG},
        {PREFIX, 123456789, FORMAT_PNG},  // past eight digits
        {ShotPrefix(0), 99999999, FORMAT_JPEG},
        {ShotPrefix(18446744073709551615ULL), 3, FORMAT_PNG},  // a clock before 1970
    };
    for (const Shot& shot : shots) {
        for (const std::wstring folder : {L"C:\\shots", L"C:\\shots\\"}) {
            const std::wstring inFolder = L"C:\\shots\\";
            const std::wstring shotPath =
                ShotFilePath(folder, shot.prefix, shot.number, shot.format);
            const std::wstring temporary = TemporaryShotPath(shotPath);
            ASSERT_EQ(temporary.rfind(inFolder, 0), 0u) << "in the shot's folder";
            const std::wstring name = temporary.substr(inFolder.size());
            EXPECT_EQ(PrefixOfTemporaryShotName(name), shot.prefix);
            for (int32_t format : {FORMAT_PNG, FORMAT_JPEG}) {
                for (int32_t number : {shot.number, shot.number + 1}) {
                    EXPECT_NE(ShotFilePath(folder, shot.prefix, number, format), temporary);
                }
            }
            if (shot.number <= 99999999) {
                EXPECT_EQ(ShotNumberOfName(name, shot.prefix.size()), shot.number);
            }
        }
    }
    EXPECT_EQ(TemporaryShotSearchPattern(L"C:\\shots"), L"C:\\shots\\mlo-*.tmp");
    EXPECT_EQ(TemporaryShotSearchPattern(L"C:\\shots\\"), L"C:\\shots\\mlo-*.tmp");
}

TEST(ShotNames, OnlyTheProgramsOwnTemporaryShotNamesHaveAPrefix) {
    // What the clean-up's pattern also matches, and must leave alone.
    const wchar_t* const others[] = {
        L"mlo-1700000000-.tmp",                // a lock file
        L"mlo--1-.tmp",                        // a lock file from before 1970
        L"mlo-1700000000-00000007.png",        // a shot
        L"mlo-1700000000-0000007.png.tmp",     // seven digits
        L"mlo-1700000000-00000007.gif.tmp",    // no format of ours
        L"mlo-1700000000-00000007.PNG.tmp",    // not in the program's own case
        L"mlo-1700000000-00000007.png.TMP",    // nor here
        L"mlo-1700000000-00000007.tmp",        // no extension
        L"mlo-1700000000-00000007.png.x.tmp",  // something between
        L"mlo-1700000000-0000000x.png.tmp",    // a non-digit
        L"mlo-17000000x0-00000007.png.tmp",    // a non-digit in the seconds
        L"mlo--00000007.png.tmp",              // no seconds
        L"mlo---1-00000007.png.tmp",           // two signs
        L"mlo-1-2-00000007.png.tmp",           // two numbers
        L"mlo-1700000000_00000007.png.tmp",    // no hyphen before the number
        L"xmlo-1700000000-00000007.png.tmp",   // not at the start
        L"MLO-1700000000-00000007.png.tmp",    // another case
        L"notes.tmp",
        L".tmp",
        L"",
    };
    for (const wchar_t* name : others) {
        EXPECT_EQ(PrefixOfTemporaryShotName(name), L"") << name;
    }
}

TEST(ShotNames, OnlyTheProgramsOwnLockFileNamesHaveAPrefix) {
    struct Case {
        std::wstring name;
        std::wstring prefix;
    };
    const Case cases[] = {
        {LockFilePath(L"C:\\shots", PREFIX).substr(9), PREFIX},
        {L"mlo-0-.tmp", ShotPrefix(0)},
        {L"mlo--1-.tmp", ShotPrefix(18446744073709551615ULL)},
        {L"mlo-1700000000-00000007.png.tmp", L""},  // a shot being written
        {L"mlo-1700000000-.TMP", L""},
        {L"mlo-1700000000.tmp", L""},
        {L"mlo--.tmp", L""},
        {L"mlo---1-.tmp", L""},
        {L"mlo-17x-.tmp", L""},
        {L"xmlo-1700000000-.tmp", L""},
        {L"mlo-1700000000-.tmp.bak", L""},
        {L"notes.tmp", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrefixOfLockFileName(c.name), c.prefix) << c.name;
    }
}

TEST(ShotNames, NoNameTheProgramGivesIsLongerThanTheLongest) {
    const std::wstring folder = L"C:\\s";
    const std::wstring extremes[] = {
        TemporaryShotPath(
            ShotFilePath(folder, ShotPrefix(9223372036854775808ULL), 2147483647, FORMAT_JPEG)),
        TemporaryShotPath(
            ShotFilePath(folder, ShotPrefix(9223372036854775807ULL), 2147483647, FORMAT_PNG)),
        LockFilePath(folder, ShotPrefix(9223372036854775808ULL)),
    };
    size_t longest = 0;
    for (const std::wstring& path : extremes) {
        longest = std::max(longest, path.size() - folder.size() - 1);
    }
    EXPECT_EQ(longest, LONGEST_FILE_NAME);
}

TEST(ShotNames, ScanCountsOnlyEightDigitsAfterThePrefix) {
    struct Case {
        std::wstring name;
        int32_t number;
    };
    const Case cases[] = {
        {L"mlo-1700000000-00000005.png", 5},
        {L"mlo-1700000000-00000012.jpg", 12},
        {L"mlo-1700000000-99999999.png", 99999999},
        {L"mlo-1700000000-00000020", 20},         // a folder, no dot at all
        {L"mlo-1700000000-00000003.png.bak", 3},  // cut at the first dot
        {L"mlo-1700000000-00000004.", 4},         // an empty extension
        {L"mlo-1700000000-123.png", -1},          // too few digits
        {L"mlo-1700000000-000000001.png", -1},    // nine digits
        {L"mlo-1700000000-0000000x.png", -1},     // a non-digit among the eight
        {L"mlo-1700000000-0000 001.png", -1},     // a space among the eight
        {L"mlo-1700000000--0000001.png", -1},     // a sign is no digit
        {L"mlo-1700000000-.tmp", -1},             // the lock file
        {L"mlo-1700000000-0000.0005.png", -1},    // the dot cuts the digits short
        {L"mlo-1700000000-\x0661\x0662\x0663\x0664\x0665\x0666\x0667\x0668.png",
         -1},                                 // digits, but not ASCII ones
        {L"MLO-1700000000-00000009.PNG", 9},  // the prefix is not compared again
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShotNumberOfName(c.name, PREFIX.size()), c.number);
    }
}

TEST(ShotNames, HighestNumberOfAFolder) {
    EXPECT_EQ(HighestShotNumber({}, PREFIX.size()), -1);
    EXPECT_EQ(HighestShotNumber({L"mlo-1700000000-.tmp", L"mlo-1700000000-123.png"}, PREFIX.size()),
              -1);
    EXPECT_EQ(HighestShotNumber({L"mlo-1700000000-00000005.png", L"mlo-1700000000-.tmp",
                                 L"mlo-1700000000-00000012.jpg", L"mlo-1700000000-00000007.png"},
                                PREFIX.size()),
              12);
    EXPECT_EQ(HighestShotNumber({L"mlo-1700000000-00000005.png", L"mlo-1700000000-00000020",
                                 L"mlo-1700000000-000000300.png"},
                                PREFIX.size()),
              20);
    EXPECT_EQ(HighestShotNumber({L"mlo-1700000000-00000000.png"}, PREFIX.size()), 0);
}
