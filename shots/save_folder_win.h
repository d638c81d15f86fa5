#pragma once
// A save folder made ready for shots: the folder itself, the file-name prefix that this program
// reserves in it with a lock file, and the numbering that continues after the files already
// there. Folders are given as the settings hold them, full paths of any length; every call
// hands the file system their long-path form (FileSystemPath).

#include <cstdint>
#include <memory>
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

// A prepared prefix's lock file, held by the frame while the prefix is the one it names shots
// with, and by every job named under it until the job's file is written or has failed. While a
// number of the prefix is out, its lock file stays, so no preparation (of this program or of
// another) can take the prefix again and give that number out a second time.
using PrefixHold = std::shared_ptr<const fw::UniqueFile>;

// Where a shot goes: its path, and the hold on the prefix it was numbered under.
struct ShotName {
    std::wstring Path;
    PrefixHold Prefix;
};

// Removes what programs that died left in the folder and reserves the first free prefix from the
// current second on. Nothing when none was free. A prefix the caller still holds is not free,
// nor are the files of its shots left over.
std::optional<ReservedPrefix> ReservePrefix(const std::wstring& folder);
