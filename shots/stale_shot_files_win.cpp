#include "shots/stale_shot_files_win.h"

#include <windows.h>

#include <map>
#include <optional>
#include <vector>

#include "framework/unique_handle_win.h"
#include "shots/delete_by_handle_win.h"
#include "shots/in_flight.h"
#include "shots/join_path.h"
#include "shots/leftover_content.h"
#include "shots/lock_file_win.h"
#include "shots/long_path.h"
#include "shots/shot_names.h"

namespace {

// Every program's temporary files share the extension; a look that shares everything disturbs
// no other opener, while one that has it open without sharing (a shot's writer) refuses it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The pieces in which a file of zeros is read through.
constexpr size_t ZEROS_READ_AT_ONCE = 64 * 1024;

uint64_t Ticks(const LARGE_INTEGER& time) {
    return static_cast<uint64_t>(time.QuadPart);
}

// The newest of the file's creation, last write and last change. The change time moves with
// every stamp and rename and cannot be set back, so that a shot stamped with an old capture
// time still looks as new as it is. Nothing when the times cannot be read.
std::optional<uint64_t> NewestTime(HANDLE file) {
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof(times))) {
        return std::nullopt;
    }
    uint64_t newest = Ticks(times.CreationTime);
    for (const LARGE_INTEGER& time : {times.LastWriteTime, times.ChangeTime}) {
        newest = newest < Ticks(time) ? Ticks(time) : newest;
    }
    return newest;
}

bool IsOld(HANDLE file, uint64_t nowTicks) {
    const std::optional<uint64_t> newest = NewestTime(file);
    return newest && !MayBeInFlight(*newest, nowTicks);
}

// A prefix's lock file as the clean-up finds it.
struct LockLook {
    bool Held = true;
    fw::UniqueFile Abandoned;  // open for deletion when its holder is gone
};

// Whether the folder keeps the hidden attribute, found out once in a clean-up, and only when a
// lock file without it comes up.
class HiddenAttributeOfFolder {
  public:
    explicit HiddenAttributeOfFolder(const std::wstring& folder) : folder_(folder) {}
    bool Kept() {
        if (!known_) {
            kept_ = FolderKeepsHiddenAttribute(folder_);
            known_ = true;
        }
        return kept_;
    }

  private:
    const std::wstring& folder_;
    bool known_ = false;
    bool kept_ = true;
};

// Its holder shares it for reading only: an open for deletion is refused while the holder has
// it open on this machine. One that opens may still be held by a program that cannot be seen
// (the byte lock tells), or be one that a program is making this moment (it is new). One that
// is missing reserves nothing. Any other refusal is taken as a holder, so that nothing is
// removed when in doubt.
LockLook LookAtLock(const std::wstring& lockPath, uint64_t nowTicks,
                    HiddenAttributeOfFolder& hidden) {
    LockLook look;
    fw::UniqueFile file(::CreateFileW(lockPath.c_str(), GENERIC_READ | DELETE, SHARE_ALL, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        look.Held = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        return look;
    }
    // Another program's file under a lock file's name reserves the prefix all the same, as a
    // lock would, and is never removed. Without the hidden attribute a lock is the program's
    // only where the folder cannot keep the attribute at all.
    const LockFileLook made = LookOfLockFile(file.Get());
    if (made == LockFileLook::Other || (made == LockFileLook::MadeButNotHidden && hidden.Kept()) ||
        IsLockFileLocked(file.Get()) || !IsOld(file.Get(), nowTicks)) {
        return look;
    }
    look.Held = false;
    look.Abandoned = std::move(file);
    return look;
}

// Whether the open temporary shot file holds what the program's writer puts into one: read
// through the handle that will remove it, so that the file judged is the file removed.
bool HoldsTheProgramsShot(HANDLE file, const std::wstring& name) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return false;
    }
    LeftoverJudge judge(FormatOfTemporaryShotName(name));
    // Most files are judged by their first bytes; one that begins with zeros is read on.
    std::vector<uint8_t> piece(LEFTOVER_BYTES_LOOKED_AT);
    while (true) {
        DWORD read = 0;
        if (!::ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) {
            return false;
        }
        if (read == 0 || !judge.Take(piece.data(), read)) {
            return judge.WrittenByTheProgram();
        }
        piece.resize(ZEROS_READ_AT_ONCE);
    }
}

// Removes a temporary shot file that nothing writes any more and that the program wrote;
// false when it stays.
bool RemoveIfStale(const std::wstring& folder, const std::wstring& name, uint64_t nowTicks) {
    fw::UniqueFile file(::CreateFileW(
        JoinPath(folder, name).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_READ_DATA, SHARE_ALL,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && IsOld(file.Get(), nowTicks) && HoldsTheProgramsShot(file.Get(), name) &&
           MarkForDeletion(file.Get());
}

struct Leftovers {
    std::vector<std::wstring> Shots;  // names of temporary shot files
    bool LockFile = false;            // whether the prefix's lock file was listed
};

// The folder's temporary files, by their prefixes.
std::map<std::wstring, Leftovers> TemporaryFiles(const std::wstring& folder) {
    std::map<std::wstring, Leftovers> byPrefix;
    WIN32_FIND_DATAW entry{};
    fw::UniqueFind find(::FindFirstFileW(TemporaryShotSearchPattern(folder).c_str(), &entry));
    if (!find) {
        return byPrefix;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const std::wstring name = entry.cFileName;
        if (const std::wstring prefix = PrefixOfTemporaryShotName(name); !prefix.empty()) {
            byPrefix[prefix].Shots.push_back(name);
        } else if (const std::wstring lockPrefix = PrefixOfLockFileName(name);
                   !lockPrefix.empty()) {
            byPrefix[lockPrefix].LockFile = true;
        }
    } while (::FindNextFileW(find.Get(), &entry));
    return byPrefix;
}

}  // namespace

void RemoveStaleShotFiles(const std::wstring& folder, uint64_t nowTicks) {
    const std::wstring place = FileSystemPath(folder);
    if (place.empty()) {
        return;
    }
    HiddenAttributeOfFolder hidden(place);
    // Listed in full before anything is removed, so that the enumeration is not disturbed.
    for (const auto& [prefix, leftovers] : TemporaryFiles(place)) {
        // A lock that the listing did not show reserves nothing; its shots go by their age.
        LockLook lock;
        lock.Held = false;
        if (leftovers.LockFile) {
            lock = LookAtLock(LockFilePath(place, prefix), nowTicks, hidden);
        }
        if (lock.Held) {
            continue;
        }
        bool allGone = true;
        for (const std::wstring& name : leftovers.Shots) {
            allGone = RemoveIfStale(place, name, nowTicks) && allGone;
        }
        // The lock goes last, and only with every shot of its prefix: one left may be a shot in
        // flight of a holder whose byte lock the file system does not show.
        if (lock.Abandoned && allGone) {
            MarkForDeletion(lock.Abandoned.Get());
        }
    }
}
