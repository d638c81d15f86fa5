#pragma once
// The lock file that reserves a prefix in a save folder. Its holder keeps it open, shared for
// reading only, so that no other program on the machine can open it for deletion; and keeps
// its first byte locked, which is seen where open files are not, by a program of another Wine
// prefix or another machine on the same share.

#include <windows.h>

#include <string>

#include "framework/unique_handle_win.h"

// Creates the lock file, only when it does not exist yet, so that two programs sharing a folder
// never share a prefix; hidden; deleted on close, so that it goes with its handle, also when
// the process dies; and locks its byte. Invalid when the file could not be made. Where the file
// system has no byte locks the file reserves its prefix all the same.
fw::UniqueFile CreateLockFile(const std::wstring& path);

// Whether a program holds the byte of a lock file opened by the caller for reading: false only
// when the lock could be taken (and it is let go again at once).
bool IsLockFileLocked(HANDLE lockFile);

// How a file opened by the caller (with FILE_READ_ATTRIBUTES) under a lock file's name looks
// beside one that CreateLockFile makes: empty, hidden, and with no attribute that it never
// gives (Made); all of that but hidden (MadeButNotHidden), as the program's own lock is where
// the file system cannot keep the attribute (a share that does not store it); anything else is
// another program's file (Other), which the program leaves alone.
enum class LockFileLook { Made, MadeButNotHidden, Other };
LockFileLook LookOfLockFile(HANDLE file);

// Whether files made hidden in the folder (in the long-path form) keep the attribute: a probe
// file of the program's own, under a name no other file of the program has, is made hidden,
// looked at and deleted. True when that cannot be told, so that a file that lacks the
// attribute stays another program's where in doubt.
bool FolderKeepsHiddenAttribute(const std::wstring& folder);
