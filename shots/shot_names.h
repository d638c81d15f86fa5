#pragma once
// Shot file names, the save-folder lock file and the numbering scan.

#include <cstdint>
#include <string>
#include <vector>

// 100-ns ticks from 1601-01-01 to 1970-01-01, both UTC.
constexpr uint64_t UNIX_EPOCH_FILETIME_TICKS = 116444736000000000ULL;
constexpr uint64_t FILETIME_TICKS_PER_SECOND = 10000000ULL;
// Digits of the number field in a shot name.
constexpr size_t SHOT_NUMBER_DIGITS = 8;
// How every shot name, and so every prefix, begins.
constexpr wchar_t SHOT_NAME_START[] = L"mlo-";
// Ends the names of the program's own temporary files: lock files and shots being written.
constexpr wchar_t TEMPORARY_FILE_EXTENSION[] = L".tmp";
// The longest name the program gives a file in a save folder: a shot's temporary name with the
// prefix of the most negative seconds and a number of ten digits,
// "mlo--9223372036854775808-2147483647.jpg.tmp".
constexpr size_t LONGEST_FILE_NAME = 43;

// Whole seconds since 1970 of a FILETIME value, computed in unsigned 64-bit arithmetic, so a
// time before 1970 wraps around instead of going negative.
uint64_t UnixSecondsFromFileTime(uint64_t fileTimeTicks);

// "mlo-<seconds>-"; the seconds are written as a signed 64-bit number.
std::wstring ShotPrefix(uint64_t seconds);

// JoinPath(folder, prefix + number as "%08d") + the format's extension.
std::wstring ShotFilePath(const std::wstring& folder, const std::wstring& prefix, int32_t number,
                          int32_t format);

// The lock file that reserves a prefix in a folder: prefix + ".tmp".
std::wstring LockFilePath(const std::wstring& folder, const std::wstring& prefix);

// What the folder enumeration is asked for: every entry whose name begins with the prefix.
std::wstring ShotSearchPattern(const std::wstring& folder, const std::wstring& prefix);

// Where a shot is written before it takes its name: beside it, under its own name followed by
// ".tmp". No shot name ends so, the numbering scan still reads the shot's number from it (the
// number is taken whether the shot is finished or not), and the prefix it begins with tells
// which program's it is.
std::wstring TemporaryShotPath(const std::wstring& shotPath);

// What the clean-up enumerates: every name that may be a temporary shot file, of any prefix.
std::wstring TemporaryShotSearchPattern(const std::wstring& folder);

// The prefix of a name that TemporaryShotPath makes ("mlo-<seconds>-<8 or more digits>" + a
// format's extension + ".tmp"), compared exactly; empty for every other name, the lock files
// among them, so that the clean-up never touches a file that is not a shot's.
std::wstring PrefixOfTemporaryShotName(const std::wstring& name);

// The prefix of a lock file's name ("mlo-<seconds>-.tmp", exactly as LockFilePath makes it);
// empty for every other name.
std::wstring PrefixOfLockFileName(const std::wstring& name);

// The number a matched entry name carries, or -1 when the name is not a shot name: the name is
// cut at its first ".", and what is left must be prefixLength characters followed by exactly
// eight ASCII digits. The prefix itself is not compared; the search pattern selected it.
int32_t ShotNumberOfName(const std::wstring& name, size_t prefixLength);

// The highest shot number among the names, or -1 when none carries one.
int32_t HighestShotNumber(const std::vector<std::wstring>& names, size_t prefixLength);
