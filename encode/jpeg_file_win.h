#pragma once
// A JPEG shot: the pixels compressed in bands on as many threads as the machine has free, into
// a file that is open for writing.

#include <windows.h>

#include "encode/pixel_rows.h"

// False when the pixels are empty or too large for JPEG, or the file did not take every byte.
bool WriteJpegFile(const PixelRows& pixels, HANDLE file);
