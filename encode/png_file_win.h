#pragma once
// A PNG shot: the pixels deflated in bands on as many threads as the machine has free, into a
// file that is open for writing.

#include <windows.h>

#include "encode/pixel_rows.h"

// False when the pixels are empty or the file did not take every byte.
bool WritePngFile(const PixelRows& pixels, HANDLE file);
