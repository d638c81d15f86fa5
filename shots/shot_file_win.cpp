#include "shots/shot_file_win.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "shots/delete_by_handle_win.h"
#include "shots/long_path.h"
#include "shots/shot_names.h"

namespace {

// Refusals that the program holding the file ends by letting it go.
bool MayPass(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Refusals of a file system or redirector that does not rename through a handle.
bool IsUnsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Tries the rename until it is done, refused for good, or refused for a passing reason for
// longer than the retry span; the last error stays with the thread.
template <class Rename>
bool RenameWithRetry(Rename rename) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (rename()) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if (!MayPass(error) || ::GetTickCount64() - start >= ShotFile::RENAME_RETRY_MS) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(ShotFile::RENAME_RETRY_PAUSE_MS);
    }
}

// Renames the open file without replacing what has the name. The name goes in whole, as a
// full path: a bare name would be taken relative to the current folder under Wine.
bool RenameThroughHandle(HANDLE file, const std::wstring& path) {
    const size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (path.size() + 1) * sizeof(wchar_t);
    // Counted in whole records, so that the buffer is aligned as the record is.
    const size_t records = (bytes + sizeof(FILE_RENAME_INFO) - 1) / sizeof(FILE_RENAME_INFO);
    std::unique_ptr<FILE_RENAME_INFO[]> info(new (std::nothrow) FILE_RENAME_INFO[records]());
    if (!info) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    info[0].ReplaceIfExists = FALSE;
    info[0].RootDirectory = nullptr;
    info[0].FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    std::copy(path.begin(), path.end(), info[0].FileName);
    info[0].FileName[path.size()] = L'\0';
    return ::SetFileInformationByHandle(file, FileRenameInfo, info.get(),
                                        static_cast<DWORD>(records * sizeof(FILE_RENAME_INFO))) !=
           FALSE;
}

}  // namespace

ShotFile::ShotFile(std::wstring shotPath)
    : shotPath_(FileSystemPath(shotPath)),
      temporaryPath_(shotPath_.empty() ? std::wstring() : TemporaryShotPath(shotPath_)),
      // Shared with nobody: no one reads it half done, holds it finished, or deletes it while it
      // is being written (another instance's clean-up among them). Delete access for the
      // rename and the removal through this handle. Hidden, as it is no picture yet.
      file_(temporaryPath_.empty()
                ? INVALID_HANDLE_VALUE
                : ::CreateFileW(temporaryPath_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr)),
      created_(file_.IsValid()) {}

ShotFile::~ShotFile() {
    if (committed_ || !created_) {
        return;  // the shot, or a file that some other program made under the temporary name
    }
    if (file_) {
        if (MarkForDeletion(file_.Get())) {
            return;
        }
        file_.Reset();
    }
    // Closed already, for a rename by name that failed, or not to be marked: by its name.
    ::DeleteFileW(temporaryPath_.c_str());
}

bool ShotFile::Commit(const FILETIME& captureTime) {
    if (!file_) {
        return false;
    }
    // The stamp is best effort in every form: a file whose times cannot be set keeps those of
    // its writing, a shot all the same.
    ::SetFileTime(file_.Get(), &captureTime, &captureTime, &captureTime);
    // Zero times leave the times as they are. Hidden must go, or the shot stays hidden; archive
    // is what a newly made file carries, for backups. A file system or redirector that refuses
    // this through the handle is asked again by the shot's name once the file has it.
    FILE_BASIC_INFO visible{};
    visible.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    const bool shown = ::SetFileInformationByHandle(file_.Get(), FileBasicInfo, &visible,
                                                    sizeof(visible)) != FALSE;

    if (!PutUnderShotName()) {
        return false;
    }
    if (!shown) {
        // Still refused, the shot is whole under its name, only hidden from some views: it is
        // kept and counts as saved.
        ::SetFileAttributesW(shotPath_.c_str(), visible.FileAttributes);
    }
    return closed_;
}

bool ShotFile::PutUnderShotName() {
    // Renamed while open, so that at no moment is the finished image a closed temporary file
    // that another program could open and hold, or delete; closed under its shot name.
    const HANDLE file = file_.Get();
    if (RenameWithRetry([&] { return RenameThroughHandle(file, shotPath_); })) {
        committed_ = true;
        // On a network share the close is where a delayed write can still fail. The file stays
        // under the shot name all the same: every write was taken, so it is whole as far as
        // the program can tell, and once the handle is gone a delete by name could meet
        // another file; the failed save's notice tells the user to look at it.
        closed_ = ::CloseHandle(file_.Release()) != FALSE;
        return true;
    }
    if (!IsUnsupported(::GetLastError())) {
        return false;  // the name is taken, or the file stayed held past the retries
    }
    // Where the file system cannot rename an open file: closed, then renamed by its name. A
    // close that fails here leaves a temporary file that may lack its last bytes, which goes.
    // Without MOVEFILE_REPLACE_EXISTING the rename fails when the name is taken.
    if (::CloseHandle(file_.Release()) == FALSE) {
        return false;
    }
    if (!RenameWithRetry(
            [&] { return ::MoveFileExW(temporaryPath_.c_str(), shotPath_.c_str(), 0) != FALSE; })) {
        return false;
    }
    committed_ = true;
    closed_ = true;
    return true;
}
