#include "shots/lock_file_win.h"

#include "shots/join_path.h"
#include "shots/shot_names.h"

namespace {

// Hidden, as the shot files on their way are: neither is a picture for the user.
constexpr DWORD LOCK_FILE_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN;
// What no lock file of the program has: the system may add others (archive, not indexed,
// compressed) as it does to every new file.
constexpr DWORD ATTRIBUTES_NO_LOCK_FILE_HAS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                                              FILE_ATTRIBUTE_DIRECTORY |
                                              FILE_ATTRIBUTE_REPARSE_POINT;

// The probe of the hidden attribute: "mlo-attributes-<process>-<thread>-<n>.tmp", of no form
// that the clean-up takes for a lock or a shot (those have seconds after "mlo-").
constexpr wchar_t PROBE_NAME_START[] = L"mlo-attributes-";
constexpr int PROBE_ATTEMPTS = 4;

// The byte held: the first, which the empty file need not have; a lock may lie past the end.
constexpr DWORD LOCKED_BYTE_OFFSET = 0;
constexpr DWORD LOCKED_BYTES = 1;

bool LockTheByte(HANDLE file) {
    OVERLAPPED at{};
    at.Offset = LOCKED_BYTE_OFFSET;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, LOCKED_BYTES,
                        0, &at) != FALSE;
}

}  // namespace

fw::UniqueFile CreateLockFile(const std::wstring& path) {
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW,
                                      LOCK_FILE_ATTRIBUTES | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file) {
        LockTheByte(file.Get());  // the lock goes with the handle
    }
    return file;
}

bool IsLockFileLocked(HANDLE lockFile) {
    if (!LockTheByte(lockFile)) {
        return true;
    }
    OVERLAPPED at{};
    at.Offset = LOCKED_BYTE_OFFSET;
    ::UnlockFileEx(lockFile, 0, LOCKED_BYTES, 0, &at);
    return false;
}

LockFileLook LookOfLockFile(HANDLE file) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard))) {
        return LockFileLook::Other;
    }
    if ((basic.FileAttributes & ATTRIBUTES_NO_LOCK_FILE_HAS) != 0 ||
        standard.EndOfFile.QuadPart != 0 || standard.Directory) {
        return LockFileLook::Other;
    }
    return (basic.FileAttributes & LOCK_FILE_ATTRIBUTES) == LOCK_FILE_ATTRIBUTES
               ? LockFileLook::Made
               : LockFileLook::MadeButNotHidden;
}

bool FolderKeepsHiddenAttribute(const std::wstring& folder) {
    // A name of this process and thread: another program sharing the folder that probes at the
    // same moment has a name of its own, and a name that is taken is passed over.
    const std::wstring start = std::wstring(PROBE_NAME_START) +
                               std::to_wstring(::GetCurrentProcessId()) + L"-" +
                               std::to_wstring(::GetCurrentThreadId()) + L"-";
    for (int attempt = 0; attempt < PROBE_ATTEMPTS; ++attempt) {
        const std::wstring path =
            JoinPath(folder, start + std::to_wstring(attempt) + TEMPORARY_FILE_EXTENSION);
        fw::UniqueFile probe(
            ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          LOCK_FILE_ATTRIBUTES | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!probe) {
            continue;
        }
        FILE_BASIC_INFO basic{};
        if (!::GetFileInformationByHandleEx(probe.Get(), FileBasicInfo, &basic, sizeof(basic))) {
            return true;
        }
        return (basic.FileAttributes & LOCK_FILE_ATTRIBUTES) == LOCK_FILE_ATTRIBUTES;
    }
    return true;
}
