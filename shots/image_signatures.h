#pragma once
// The bytes each writer puts first, before anything else of the image: the file signature of a
// PNG, and the start-of-image marker that opens every JPEG's header. A file that a writer
// stopped midway begins with them, or is still empty, which is how the clean-up of the save
// folder tells a temporary file of this program from another program's under the same name.

#include <array>
#include <cstdint>

constexpr std::array<uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The start-of-image marker and the first byte of the marker after it.
constexpr std::array<uint8_t, 3> JPEG_SIGNATURE = {0xFF, 0xD8, 0xFF};
