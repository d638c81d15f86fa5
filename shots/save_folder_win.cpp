#include "shots/save_folder_win.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "framework/file_system_win.h"
#include "shots/lock_file_win.h"
#include "shots/long_path.h"
#include "shots/shot_names.h"
#include "shots/stale_shot_files_win.h"

namespace {

// How many seconds values after the current one may be tried for a free prefix.
constexpr int PREFIX_TRIES = 100;

uint64_t CurrentFileTimeTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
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

// Each missing folder from the root down, under its whole name: the shell's own call for this
// cuts paths at MAX_PATH and makes a folder under the cut name.
bool MakeFolders(const std::wstring& place) {
    for (const std::wstring& folder : FoldersBelowRoot(place)) {
        if (!fw::IsExistingFolder(folder) && !::CreateDirectoryW(folder.c_str(), nullptr) &&
            !fw::IsExistingFolder(folder)) {
            return false;  // a file in the way, no right to write, a name too long
        }
    }
    return fw::IsExistingFolder(place);
}

}  // namespace

SaveFolderState MakeSaveFolder(const std::wstring& folder) {
    const std::wstring place = FileSystemPath(folder);
    // Refused before anything is made when not every name the program puts into it would fit.
    if (place.empty() || place.size() + 1 + LONGEST_FILE_NAME > LONGEST_LONG_PATH) {
        return SaveFolderState::Unusable;
    }
    if (fw::IsExistingFolder(place)) {
        return SaveFolderState::Existing;
    }
    return MakeFolders(place) ? SaveFolderState::Made : SaveFolderState::Unusable;
}

std::optional<ReservedPrefix> ReservePrefix(const std::wstring& folder) {
    const std::wstring place = FileSystemPath(folder);
    const uint64_t now = CurrentFileTimeTicks();
    // Before a prefix is reserved, since the leftovers of a program that died in this same
    // second would otherwise look held by the lock that this one takes.
    RemoveStaleShotFiles(folder, now);

    const uint64_t seconds = UnixSecondsFromFileTime(now);
    ReservedPrefix reserved;
    for (int i = 0; i < PREFIX_TRIES && !reserved.LockFile && !place.empty(); ++i) {
        reserved.Prefix = ShotPrefix(seconds + static_cast<uint64_t>(i));
        reserved.LockFile = CreateLockFile(LockFilePath(place, reserved.Prefix));
    }
    if (!reserved.LockFile) {
        return std::nullopt;
    }
    reserved.HighestNumber = HighestNumberInFolder(place, reserved.Prefix);
    return reserved;
}
