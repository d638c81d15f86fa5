#pragma once
// Removing a file through the handle that judged it: the file that goes when the handle is
// closed is the very one the handle has open, whatever has been renamed or made under its name
// meanwhile.

#include <windows.h>

// Marks the open file for deletion on the close of its handle, which must have been opened with
// DELETE access. False when the file system refuses the mark; the file then stays.
bool MarkForDeletion(HANDLE file);
