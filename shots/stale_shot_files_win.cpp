#include "shots/stale_shot_files_win.h"

#include <windows.h>

#include <map>
#include <vector>

#include "framework/unique_handle_win.h"
#include "shots/join_path.h"
#include "shots/shot_names.h"

namespace {

// A lock file lives while its holder keeps it open (it is deleted when closed, also when its
// process dies). Opening it for deletion is refused while the holder, who shares it for
// reading only, has it open. A lock file that opens was left by a crash of the whole system;
// a lock file that is missing reserves nothing. Any other refusal is taken as a holder, so
// that nothing is removed when in doubt.
bool IsLockHeld(const std::wstring& lockPath) {
    const HANDLE probe = ::CreateFileW(lockPath.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = ::GetLastError();
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        return false;
    }
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The names of the temporary shot files in the folder, by their prefixes.
std::map<std::wstring, std::vector<std::wstring>> TemporaryShotFiles(const std::wstring& folder) {
    std::map<std::wstring, std::vector<std::wstring>> byPrefix;
    WIN32_FIND_DATAW entry{};
    fw::UniqueFind find(::FindFirstFileW(TemporaryShotSearchPattern(folder).c_str(), &entry));
    if (!find) {
        return byPrefix;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const std::wstring prefix = PrefixOfTemporaryShotName(entry.cFileName);
        if (!prefix.empty()) {
            byPrefix[prefix].emplace_back(entry.cFileName);
        }
    } while (::FindNextFileW(find.Get(), &entry));
    return byPrefix;
}

}  // namespace

void RemoveStaleShotFiles(const std::wstring& folder) {
    // Listed in full before anything is removed: the enumeration is not disturbed, and a file
    // that its program is still writing cannot be deleted anyway (it shares no deletion).
    for (const auto& [prefix, names] : TemporaryShotFiles(folder)) {
        if (IsLockHeld(LockFilePath(folder, prefix))) {
            continue;
        }
        for (const std::wstring& name : names) {
            ::DeleteFileW(JoinPath(folder, name).c_str());
        }
    }
}
