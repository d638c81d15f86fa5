#pragma once
// The clean-up after programs that died while writing shots into a save folder.

#include <cstdint>
#include <string>

// Removes the program's own temporary files of the folder that nothing writes any more: the
// temporary shot files of every prefix that no running program holds, and the lock files whose
// holder is gone once none of their shots is left. Only files the program makes are touched:
// names of its forms (PrefixOfTemporaryShotName, PrefixOfLockFileName) with its content, a
// temporary shot that is empty, begins with its format's signature or holds nothing but zeros
// after a power loss (LeftoverJudge), and a lock file that is empty and hidden, or not hidden
// in a folder that cannot keep the attribute (LookOfLockFile, FolderKeepsHiddenAttribute);
// another program's file under such a name stays, and another program's file under a lock's
// name keeps its prefix's files, as a held lock does.
// Each file is judged and removed through one handle, so that it is the file judged that goes,
// and whatever may still be in flight at `nowTicks` (MayBeInFlight, FILETIME ticks) stays,
// whatever its lock looks like. A held prefix (another instance sharing the folder, a program
// of another Wine prefix) keeps all of its files. One enumeration of the folder and one look at
// the lock of each prefix found, so that a huge folder costs little.
void RemoveStaleShotFiles(const std::wstring& folder, uint64_t nowTicks);
