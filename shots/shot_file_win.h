#pragma once
// shots/ puts bytes under a shot name in the save folder, whole or not at all: the folder's
// preparation and the prefix's lock, shot names and the numbering scan, the temporary file and
// its rename, the clean-up after programs that died, the full-path rule and JoinPath.
//
// One shot's file on its way to its name. It is written under a hidden temporary name beside
// the shot name and renamed into place only when it is whole, so whatever watches the save
// folder (a viewer, a sync client) never sees a half-written image under a shot name, and a
// process that dies while writing leaves no truncated image there.

#include <windows.h>

#include <cstddef>
#include <string>

#include "framework/unique_handle_win.h"

class ShotFile {
  public:
    // Creates the temporary file, new and hidden; IsOpen tells whether that worked.
    explicit ShotFile(std::wstring shotPath);
    ShotFile(const ShotFile&) = delete;
    ShotFile& operator=(const ShotFile&) = delete;
    // Removes the temporary file unless it has become the shot.
    ~ShotFile();

    bool IsOpen() const { return file_.IsValid(); }
    // Open for writing, at its start, until Commit: the encoders put their bytes on it.
    HANDLE Handle() const { return file_.Get(); }

    // Gives the written file the capture time as its creation, last-access and last-write
    // time, makes it visible and renames it to the shot name. A file or folder that is there
    // under that name already is never replaced: then, as on any other failure, the result is
    // false and the temporary file goes with this object.
    bool Commit(const FILETIME& captureTime);

  private:
    std::wstring shotPath_;
    std::wstring temporaryPath_;
    fw::UniqueFile file_;
    bool committed_ = false;
};
