#pragma once
// shots/ puts bytes under a shot name in the save folder, whole or not at all: the folder's
// preparation and the prefix's lock, shot names and the numbering scan, the temporary file and
// its rename, the clean-up after programs that died, the full-path rule and JoinPath.
//
// One shot's file on its way to its name. It is written under a hidden temporary name beside
// the shot name, open to nobody else, and renamed into place through its own handle only when
// it is whole and stamped, so whatever watches the save folder (a viewer, a sync client) never
// sees a half-written image under a shot name nor can hold a finished one under its temporary
// name, and a process that dies while writing leaves no truncated image there.

#include <windows.h>

#include <cstddef>
#include <string>

#include "framework/unique_handle_win.h"

class ShotFile {
  public:
    // Creates the temporary file, new and hidden; IsOpen tells whether that worked. A file
    // that has the temporary name already is left as it is. The path is a full path of any
    // length, as the shot's name is given.
    explicit ShotFile(std::wstring shotPath);
    ShotFile(const ShotFile&) = delete;
    ShotFile& operator=(const ShotFile&) = delete;
    // Removes the temporary file unless it has become the shot: through its handle, or by its
    // name when the handle is closed already, and only when this object created it.
    ~ShotFile();

    bool IsOpen() const { return file_.IsValid(); }
    // Open for writing, at its start, until Commit: the encoders put their bytes on it.
    HANDLE Handle() const { return file_.Get(); }

    // Gives the written file the capture time as its creation, last-access and last-write
    // time, makes it visible, renames it to the shot name through its handle and closes it.
    // A rename refused for a sharing violation or denied access is tried again for up to
    // RENAME_RETRY_MS. A file or folder that is there under the shot name already is never
    // replaced: then, as on any other failure, the result is false and the temporary file goes
    // with this object. Times and attributes that cannot be set cost nothing; a close that
    // fails after the rename makes the result false with the file left under the shot name.
    bool Commit(const FILETIME& captureTime);

    // How long a refused rename is tried again: long enough for a scanner that has the file
    // open for a moment, short enough that a series does not wait long on a file that stays
    // held.
    static constexpr DWORD RENAME_RETRY_MS = 1000;
    // Between two tries of a refused rename.
    static constexpr DWORD RENAME_RETRY_PAUSE_MS = 10;

  private:
    // Renames the file to the shot name and closes it; true once it has the name.
    bool PutUnderShotName();

    std::wstring shotPath_;
    std::wstring temporaryPath_;
    fw::UniqueFile file_;
    bool created_ = false;
    bool committed_ = false;
    bool closed_ = false;  // without an error
};
