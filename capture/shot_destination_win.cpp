// Where the shots go: the save folder made ready on a press, and the path of each shot. Beside
// the capture worker that names every shot; shots/ makes the folder itself.
#include <windows.h>

#include <string>
#include <utility>

#include "capture/frame_messages.h"
#include "capture/shot_engine_win.h"
#include "framework/sync_win.h"
#include "shots/long_path.h"
#include "shots/save_folder_win.h"
#include "shots/shot_names.h"

bool ShotEngine::PrepareSaveFolder() {
    std::wstring folder;
    {
        fw::ScopeLock lock(SharedSettings().Lock());
        folder = SharedSettings().Values().SaveDirectory;
    }

    if (PreparedFolder != folder) {
        FolderPrepared = 0;
    }

    // The caller only learns "no"; the notice tells the user to look at the save folder.
    auto fail = [this] {
        FolderPrepared = 0;
        ::PostMessageW(ReportWindow(), WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        return false;
    };

    // Read once, as the platform reads a plain path, and that one form is made, locked and
    // written into (every shot's path reads the same way, name by name). A relative folder
    // would depend on the current folder or drive of the moment, and a name that cannot be made
    // as written would put the files elsewhere: nothing is made or written for either.
    const std::wstring place = FileSystemPath(folder);
    if (place.empty()) {
        return fail();
    }
    switch (MakeSaveFolder(place)) {
        case SaveFolderState::Unusable:
            return fail();
        case SaveFolderState::Made:
            // A folder that had to be made holds no lock file: a prefix prepared for it before
            // is reserved no longer, so a new one is, as for a new folder.
            FolderPrepared = 0;
            break;
        case SaveFolderState::Existing:
            break;
    }
    if (FolderPrepared != 0) {
        return true;
    }

    // The previous prefix stays reserved until the new one is published: until then the worker
    // may still number shots with it, and the files of its jobs still being written stay held.
    std::optional<ReservedPrefix> reserved = ReservePrefix(place);
    if (!reserved) {
        return fail();  // the prefixes tried were never reserved; none is published
    }

    // The worker names files from these four; it must see all old or all new. The frame's hold
    // on the previous prefix goes after the switch; the jobs named under it keep theirs.
    PrefixHold previous;
    {
        fw::ScopeLock lock(NamingLock);
        previous = std::exchange(
            LockFile, std::make_shared<const fw::UniqueFile>(std::move(reserved->LockFile)));
        FilePrefix = reserved->Prefix;
        ShotSequence.store(reserved->HighestNumber);
        PreparedFolder = folder;
    }
    FolderPrepared = 1;
    return true;
}

ShotName ShotEngine::NextShotName(int32_t format) {
    fw::ScopeLock lock(NamingLock);
    const int32_t number = ShotSequence.fetch_add(1) + 1;
    return {ShotFilePath(PreparedFolder, FilePrefix, number, format), LockFile};
}
