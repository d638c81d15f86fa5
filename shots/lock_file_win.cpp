#include "shots/lock_file_win.h"

namespace {

// Hidden, as the shot files on their way are: neither is a picture for the user.
constexpr DWORD LOCK_FILE_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN;
// What no lock file of the program has: the system may add others (archive, not indexed,
// compressed) as it does to every new file.
constexpr DWORD ATTRIBUTES_NO_LOCK_FILE_HAS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                                              FILE_ATTRIBUTE_DIRECTORY |
                                              FILE_ATTRIBUTE_REPARSE_POINT;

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

bool IsLockFileMade(HANDLE file) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard))) {
        return false;
    }
    return (basic.FileAttributes & LOCK_FILE_ATTRIBUTES) == LOCK_FILE_ATTRIBUTES &&
           (basic.FileAttributes & ATTRIBUTES_NO_LOCK_FILE_HAS) == 0 &&
           standard.EndOfFile.QuadPart == 0 && !standard.Directory;
}
