// Save-folder preparation: the folder, the reserved file-name prefix with its lock file, and the
// numbering that continues after the files already there.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/mirelo_app_win.h"
#include "shots/full_path.h"
#include "shots/shot_names.h"
#include "shots/stale_shot_files_win.h"
#include "framework/file_system_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

// How many seconds values after the current one may be tried for a free prefix.
constexpr int PREFIX_TRIES = 100;

uint64_t CurrentUnixSeconds() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return UnixSecondsFromFileTime(ticks);
}

// Created only when it does not exist yet, so two programs sharing a folder never share a
// prefix; delete-on-close, so it vanishes with its handle, also when the process dies.
fw::UniqueFile CreateLockFile(const std::wstring& path) {
    return fw::UniqueFile(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// The highest number of the prefix's shots in the folder, folders and hidden entries included;
// -1 when there is none or the folder cannot be listed.
int32_t HighestNumberInFolder(const std::wstring& folder, const std::wstring& prefix) {
    WIN32_FIND_DATAW entry{};
    fw::UniqueFind find(::FindFirstFileW(ShotSearchPattern(folder, prefix).c_str(), &entry));
    if (!find) {
        return -1;
    }
    std::vector<std::wstring> names;
    do {
        names.emplace_back(entry.cFileName);
    } while (::FindNextFileW(find.Get(), &entry));
    return HighestShotNumber(names, prefix.size());
}

}  // namespace

bool CMainFrame::PrepareSaveFolder() {
    std::wstring folder;
    {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        folder = app.SaveDirectory;
    }

    if (PreparedFolder != folder) {
        FolderPrepared = 0;
    }

    // The caller only learns "no"; the notice tells the user to look at the save folder.
    auto fail = [this] {
        FolderPrepared = 0;
        ::PostMessageW(Handle(), WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
        return false;
    };

    // A relative folder would depend on the current folder or drive of the moment; nothing is
    // made or written for it.
    if (!IsFullPath(folder)) {
        return fail();
    }
    if (!fw::IsExistingFolder(folder)) {
        ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (!fw::IsExistingFolder(folder)) {
            return fail();
        }
        // A folder that had to be made holds no lock file: a prefix prepared for it before is
        // reserved no longer, so a new one is, as for a new folder.
        FolderPrepared = 0;
    }
    if (FolderPrepared != 0) {
        return true;
    }

    // Before a prefix is reserved: the leftovers of a program that died in this same second
    // would otherwise look held by the lock that this one takes.
    RemoveStaleShotFiles(folder);

    const uint64_t seconds = CurrentUnixSeconds();
    LockFile.Reset();  // the old lock file goes with its handle

    std::wstring prefix;
    for (int i = 0; i < PREFIX_TRIES; ++i) {
        prefix = ShotPrefix(seconds + static_cast<uint64_t>(i));
        LockFile = CreateLockFile(LockFilePath(folder, prefix));
        if (LockFile) {
            break;
        }
    }
    if (!LockFile) {
        return fail();  // the prefixes tried were never reserved; none is published
    }

    const int32_t highest = HighestNumberInFolder(folder, prefix);

    // The worker names files from these three; it must see all old or all new.
    {
        fw::ScopeLock lock(NamingLock);
        FilePrefix = prefix;
        ShotSequence.store(highest);
        PreparedFolder = folder;
    }
    FolderPrepared = 1;
    return true;
}

std::wstring CMainFrame::NextShotPath(int32_t format) {
    fw::ScopeLock lock(NamingLock);
    const int32_t number = ShotSequence.fetch_add(1) + 1;
    return ShotFilePath(PreparedFolder, FilePrefix, number, format);
}
