#pragma once
// A full path read as the platform's own path rules read a plain path, so that one text names
// one place in every call: the folder made, its lock file and every shot in it. Left to the
// platform, the rules are applied unevenly (trailing dots go from the last name of a path, but
// stay on a folder's name inside a shot's path once the long-path form is asked for), and the
// shots would go to a folder other than the one made.

#include <optional>
#include <string>

// The full path (IsFullPath) with slashes turned into backslashes, runs of separators taken as
// one, "." names dropped, ".." names taking away the name before them (never the drive or the
// server and share), and the trailing dots and spaces of every name removed: "C:/a/./b/../dots..
// ./x  " reads "C:\a\dots\x". No trailing backslash but after a drive ("C:\"). A path in the
// long-path form is taken character for character and stays as it is, trailing dots and all,
// when every name in it can be made so.
//
// Nothing for a relative path and for a path that cannot be made as written: a name that is
// nothing but dots and spaces ("...", "  "), which would leave the files one folder up; a name
// with a character no file name may hold (<>:"|?* and control characters; a colon would name a
// stream of the folder above); a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also
// with an extension), which a plain path opens as the device. In the long-path form: a name
// "." or "..", an empty name between two backslashes, a name with a slash or with a character
// no file name may hold.
std::optional<std::wstring> NormalisedFullPath(const std::wstring& fullPath);
