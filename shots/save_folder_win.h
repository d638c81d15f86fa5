#pragma once
// A save folder made ready for shots: the folder itself, the file-name prefix that this program
// reserves in it with a lock file, and the numbering that continues after the files already
// there.

#include <cstdint>
#include <optional>
#include <string>

#include "framework/unique_handle_win.h"

enum class SaveFolderState { Unusable, Existing, Made };

// Makes the folder, with every folder above it that is missing, when it is not there yet.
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
