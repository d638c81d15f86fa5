#pragma once
// A save folder made ready for shots: the folder itself, the file-name prefix that this program
// reserves in it with a lock file, and the numbering that continues after the files already
// there. Folders are given as the settings hold them, full paths of any length; every call
// hands the file system their long-path form (FileSystemPath).

#include <cstdint>
#include <optional>
#include <string>

#include "framework/unique_handle_win.h"

enum class SaveFolderState { Unusable, Existing, Made };

// Makes the folder, with every folder above it that is missing, when it is not there yet, each
// under its whole name. Unusable, with nothing made, when the path leaves no room for the names
// the program gives its files within the longest path there can be.
SaveFolderState MakeSaveFolder(const std::wstring& folder);

struct ReservedPrefix {
    fw::UniqueFile LockFile;  // the reservation, which goes with its handle
    std::wstring Prefix;
    int32_t HighestNumber = -1;  // of the prefix's names already in the folder; -1 for none
};

// Removes what programs that died left in the folder, lets the previous reservation go and
// reserves the first free prefix from the current second on. Nothing when none was free.
std::optional<ReservedPrefix> ReservePrefix(const std::wstring& folder,
                                            fw::UniqueFile previousLock);
