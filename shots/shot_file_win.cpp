#include "shots/shot_file_win.h"

#include <utility>

#include "shots/shot_names.h"

ShotFile::ShotFile(std::wstring shotPath)
    : shotPath_(std::move(shotPath)),
      temporaryPath_(TemporaryShotPath(shotPath_)),
      // Shared with nobody: no one reads it half done, and no other program's clean-up can
      // delete it while it is being written. Hidden, as it is no picture yet.
      file_(::CreateFileW(temporaryPath_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN, nullptr)) {}

ShotFile::~ShotFile() {
    if (committed_) {
        return;
    }
    if (file_) {
        // Marked through the handle, so it is this very file that goes when the handle closes.
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (::SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &disposition,
                                         sizeof(disposition))) {
            return;
        }
        file_.Reset();
    }
    // Closed already, for the rename that failed, or not to be marked: removed by its name.
    ::DeleteFileW(temporaryPath_.c_str());
}

bool ShotFile::Commit(const FILETIME& captureTime) {
    if (!file_) {
        return false;
    }
    // A file whose times cannot be set keeps those of its writing; it is a shot all the same.
    ::SetFileTime(file_.Get(), &captureTime, &captureTime, &captureTime);

    // Zero times leave the times as they are. Hidden must go, or the shot stays hidden; archive
    // is what a newly made file carries, for backups.
    FILE_BASIC_INFO visible{};
    visible.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!::SetFileInformationByHandle(file_.Get(), FileBasicInfo, &visible, sizeof(visible))) {
        return false;
    }

    // Closed before it takes its name, so that a program that opens it the moment it appears
    // does not find it still open for writing. Without MOVEFILE_REPLACE_EXISTING the rename
    // fails when the name is taken.
    file_.Reset();
    if (!::MoveFileExW(temporaryPath_.c_str(), shotPath_.c_str(), 0)) {
        return false;
    }
    committed_ = true;
    return true;
}
