#pragma once
// The one form in which shots/ hands paths to the file system.

#include <string>

// A full path as every file-system call takes it whatever its length: normalised as the
// platform normalises a plain path (slashes, "." and ".." parts, the trailing dots and spaces
// of names), then in the long-path form. A path in the long-path form already is taken as it
// is. Empty when the platform cannot normalise it.
std::wstring FileSystemPath(const std::wstring& fullPath);
