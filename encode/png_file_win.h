#pragma once
// A PNG shot: the pixels deflated in bands on as many threads as the machine has free, into a
// file that is open for writing.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "encode/pixel_rows.h"

// False when the pixels are empty or the file did not take every byte. `copy`, when given,
// receives the file's bytes; it stays empty when they could not all be kept.
bool WritePngFile(const PixelRows& pixels, HANDLE file, std::vector<uint8_t>* copy = nullptr);
