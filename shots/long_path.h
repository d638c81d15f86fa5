#pragma once
// Save folders of any length: every file-system call is handed a path in the long-path form,
// which the platform takes up to 32767 characters, where a plain path ends at MAX_PATH (260)
// and some calls cut it short without failing.

#include <cstddef>
#include <string>
#include <vector>

// The most characters a path may have in the long-path form.
constexpr size_t LONGEST_LONG_PATH = 32767;

// A full path as every file-system call takes it whatever its length: normalised as
// NormalisedFullPath reads it, then in the long-path form; one that has the prefix already
// stays as it is. Empty for a relative path, for one that cannot be made as written, and for
// one too long for the long-path form. Applied to a folder and to a file's path in it alike,
// it gives the file the folder's own form, since it reads a path name by name.
std::wstring FileSystemPath(const std::wstring& fullPath);

// A full path in the long-path form: "\\?\" before a drive path ("C:\shots"), "\\?\UNC\" in place
// of the two backslashes of a UNC path ("\\server\share\shots"); a path that has the prefix
// already stays as it is. The path must be normalised before (backslashes only, no "." or ".."
// parts), since the platform takes the long-path form character for character.
std::wstring WithLongPathPrefix(const std::wstring& normalisedFullPath);

// The folders that make up a path in the long-path form, each as a path of its own, from the
// one below the root (the drive, or the server and share) down to the path itself: the order in
// which missing folders are made. Empty for a root or a text that is not in that form; a
// trailing backslash and doubled ones name no folder.
std::vector<std::wstring> FoldersBelowRoot(const std::wstring& longPath);

// The plain form of a path in the long-path form, for the programs that take no other: "C:\shots"
// for "\\?\C:\shots", "\\server\share" for "\\?\UNC\server\share". Any other text stays as it is.
std::wstring WithoutLongPathPrefix(const std::wstring& longPath);
