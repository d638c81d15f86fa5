#pragma once
// PNG files of screen pictures: 8-bit RGB without alpha, no interlace, deflated with zlib. The
// rows can be split into horizontal bands that are deflated side by side and joined into one
// ordinary zlib stream, so that every decoder reads the file.

#include <cstddef>
#include <cstdint>

#include "encode/band_runner.h"
#include "encode/byte_sink.h"
#include "encode/pixel_rows.h"

// The row filter: one of PNG's own for every row; or SubOrUp, a choice for each row by the
// smaller sum of the filtered bytes taken as signed values; or NoneOrSub, a choice for each
// band by deflating a few of its rows both ways.
enum class PngFilter { None, Sub, Up, Paeth, SubOrUp, NoneOrSub };

enum class PngStrategy { Default, Rle };

// The defaults are what the program writes: measured on a photograph and a page of text at
// 1920 x 1080 (bench/png_options_bench.cpp), they come close to the smallest files of zlib's
// fast levels on both, at about the time of Sub at level 1.
struct PngOptions {
    PngFilter Filter = PngFilter::NoneOrSub;
    int Level = 2;  // zlib's 1 (fastest) to 9 (smallest)
    PngStrategy Strategy = PngStrategy::Default;
};

// Whether the writer takes an image of these sizes: both from 1 to PNG's 2^31 - 1, and its
// filtered rows (a filter byte and three bytes a pixel each) no more than one buffer can hold.
bool PngSizesFit(int64_t width, int64_t height);

// Writes the whole file into the sink. The rows go into `bands` bands (1 when less, the
// height when more), each deflated as one task of the runner; one band gives exactly the
// bytes of a plain zlib stream over the filtered rows. False when the image is empty or too
// large (PngSizesFit), zlib fails or the sink refuses bytes; the sink may then hold part of a
// file.
bool WritePng(const PixelRows& pixels, int bands, BandRunner& runner, ByteSink& sink,
              const PngOptions& options = {});
