#pragma once
// Showing a save folder in the shell's file browser, whatever its length.

#include <string>

#include "framework/unique_handle_win.h"

// Opens the folder, given in the long-path form (FileSystemPath), in the shell. A plain path
// that fits in MAX_PATH goes as it is; a longer one goes as the shell's item id list, which
// carries names of any length, or else as its short (8.3) form when that fits. False when the
// shell took none of them.
bool OpenFolderInShell(const std::wstring& place);

// The shell's item id list for a file or folder, which carries names of any length (the shell's
// path calls cut or refuse a plain path past MAX_PATH); empty when the shell cannot parse it.
fw::UniqueItemIdList ParsedShellPath(const std::wstring& path);
