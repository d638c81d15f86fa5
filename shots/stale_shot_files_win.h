#pragma once
// The clean-up after programs that died while writing shots into a save folder.

#include <string>

// Removes the temporary shot files in the folder whose prefix no running program holds: no
// live lock file reserves it. Those of a held prefix belong to a program that may be writing
// them still (another instance sharing the folder) and stay. One enumeration of the folder,
// and one look at the lock file for each prefix found, so that a huge folder costs little.
void RemoveStaleShotFiles(const std::wstring& folder);
