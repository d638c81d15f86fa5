#pragma once
// A picture as a packed device-independent bitmap, the form in which the clipboard holds a
// bitmap: a 40-byte header followed by the pixels, 24 bits a pixel in the order blue, green,
// red, the bottom row first, each row padded to a multiple of four bytes. Twenty-four bits
// because some programs read the fourth byte of a 32-bit bitmap as transparency, and a shot
// has none; bottom-up because that is the form every reader of the clipboard knows.

#include <cstddef>
#include <cstdint>

#include "encode/pixel_rows.h"

constexpr size_t DIB_HEADER_BYTES = 40;

// Bytes of the packed bitmap of a width x height picture; 0 for an empty picture and for one
// whose size the header cannot hold (32 bits).
size_t PackedDibSize(int width, int height);

// Writes the packed bitmap of the pixels into `out`, which holds PackedDibSize bytes of them.
// Nothing is written for pixels whose size is 0.
void WritePackedDib(const PixelRows& pixels, uint8_t* out);
