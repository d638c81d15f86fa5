#include "shots/save_folder_win.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>
#include <vector>

#include "framework/file_system_win.h"
#include "shots/shot_names.h"
#include "shots/stale_shot_files_win.h"

namespace {

// How many seconds values after the current one may be tried for a free prefix.
constexpr int PREFIX_TRIES = 100;

uint64_t CurrentUnixSeconds() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return UnixSecondsFromFileTime(ticks);
}

// Created only when it does not exist yet, so two programs sharing a folder never share a
// prefix; delete-on-close, so it vanishes with its handle, also when the process dies.
fw::UniqueFile CreateLockFile(const std::wstring& path) {
    return fw::UniqueFile(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// The highest number of the prefix's shots in the folder, folders and hidden entries included;
// -1 when there is none or the folder cannot be listed.
int32_t HighestNumberInFolder(const std::wstring& folder, const std::wstring& prefix) {
    WIN32_FIND_DATAW entry{};
    fw::UniqueFind find(::FindFirstFileW(ShotSearchPattern(folder, prefix).c_str(), &entry));
    if (!find) {
        return -1;
    }
    std::vector<std::wstring> names;
    do {
        names.emplace_back(entry.cFileName);
    } while (::FindNextFileW(find.Get(), &entry));
    return HighestShotNumber(names, prefix.size());
}

}  // namespace

SaveFolderState MakeSaveFolder(const std::wstring& folder) {
    if (fw::IsExistingFolder(folder)) {
        return SaveFolderState::Existing;
    }
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return fw::IsExistingFolder(folder) ? SaveFolderState::Made : SaveFolderState::Unusable;
}

std::optional<ReservedPrefix> ReservePrefix(const std::wstring& folder,
                                            fw::UniqueFile previousLock) {
    // Before the previous lock goes, so that the files its jobs are still writing stay held;
    // and before a prefix is reserved, since the leftovers of a program that died in this same
    // second would otherwise look held by the lock that this one takes.
    RemoveStaleShotFiles(folder);

    const uint64_t seconds = CurrentUnixSeconds();
    previousLock.Reset();

    ReservedPrefix reserved;
    for (int i = 0; i < PREFIX_TRIES && !reserved.LockFile; ++i) {
        reserved.Prefix = ShotPrefix(seconds + static_cast<uint64_t>(i));
        reserved.LockFile = CreateLockFile(LockFilePath(folder, reserved.Prefix));
    }
    if (!reserved.LockFile) {
        return std::nullopt;
    }
    reserved.HighestNumber = HighestNumberInFolder(folder, reserved.Prefix);
    return reserved;
}
