#pragma once
// The overlay's picture: the frozen desktop blended half and half with mid-grey, as a fill with
// grey at half opacity (ARGB 0x80808080) leaves it. Every byte v becomes (v + 128) / 2, rounded
// down: what GDI+'s fill gives, and within one of the exact blend (v * 127 + 128 * 128) / 255
// for every v. It is made straight from the capture, a byte at a time in a loop the compiler
// runs sixteen bytes or more at once, so that the overlay needs no second picture of the
// desktop.

#include <cstddef>
#include <cstdint>

#include "geometry/rect.h"
#include "encode/pixel_rows.h"

// The grey and the share of it in the blend: half, as alpha 128 of 255.
constexpr uint8_t DIMMING_GREY = 128;

// `count` bytes of pixels dimmed from `from` into `to`; the two do not overlap.
void DimBytes(const uint8_t* from, uint8_t* to, size_t count);

// The dimmed pixels of `area` of the picture (in its pixel coordinates, inside it) into rows
// `toStride` bytes apart from `to`, the area's top-left pixel first.
void DimArea(const PixelRows& picture, const Rect& area, uint8_t* to, ptrdiff_t toStride);
