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

// Whether a file opened by the caller (with FILE_READ_ATTRIBUTES) under a lock file's name is
// one that CreateLockFile makes: empty, hidden, and with no attribute that it never gives.
// Anything else is another program's file, which the program leaves alone.
bool IsLockFileMade(HANDLE file);
