#pragma once
// Showing a save folder in the shell's file browser, whatever its length.

#include <string>

// Opens the folder, given in the long-path form (FileSystemPath), in the shell. A plain path
// that fits in MAX_PATH goes as it is; a longer one goes as the shell's item id list, which
// carries names of any length, or else as its short (8.3) form when that fits. False when the
// shell took none of them.
bool OpenFolderInShell(const std::wstring& place);
