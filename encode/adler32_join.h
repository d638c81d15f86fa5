#pragma once
// The Adler-32 of bytes deflated in bands, joined from the checksums of the bands.

#include <cstdint>

// The Adler-32 of A followed by B, from the Adler-32 of A, that of B and B's length, for any
// length. (zlib's own join takes the length as a z_off_t, which is 32 bits on Windows.)
uint32_t JoinAdler32(uint32_t first, uint32_t second, uint64_t secondLength);
