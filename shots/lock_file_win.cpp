#include "shots/lock_file_win.h"

namespace {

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
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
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
