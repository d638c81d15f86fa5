#pragma once
// The save folder must name one place whatever the program's current folder and drive are.

#include <string>

// True for a drive letter, colon and separator ("C:\shots", "C:\", "C:/shots"), a UNC path with
// its server and share ("\\server\share", "\\server\share\shots"), and either of them behind
// the long-path prefix ("\\?\C:\shots", "\\?\UNC\server\share"), where only backslashes
// separate. False for the empty text and every relative form (".", "shots", "\shots",
// "C:shots", "C:") and for device paths ("\\.\pipe\x").
bool IsFullPath(const std::wstring& path);
