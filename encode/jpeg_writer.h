#pragma once
// JPEG files of screen pictures through libjpeg-turbo: baseline, with a JFIF header, three
// 8-bit components in YCbCr, made straight from the capture's 32-bit rows with no copy of them.
// A restart marker follows every row of blocks, so that horizontal bands are compressed side
// by side and joined into one ordinary baseline file; the file is the same for every band
// count.

#include "encode/band_runner.h"
#include "encode/byte_sink.h"
#include "encode/pixel_rows.h"

// How finely the two colour components are kept beside the full brightness: every pixel, every
// second pixel across, or every second across and down.
enum class JpegSubsampling { Full444, Half422, Quarter420 };

// The defaults are what GDI+ writes when it is given no parameters, as its files show
// (bench/run_bench.py reads them out): colour at a quarter, and the quantisation tables of
// libjpeg's quality 75 but for one step of 128 (the colour's first, 8 where libjpeg has 9). On
// the benchmark's photograph and page of text the writer's files come out within 0.1 % of the
// size of GDI+'s; at quality 70 or 80 they would be 7 % or more off on both, with colour at a
// half 7 % on the photograph.
struct JpegOptions {
    int Quality = 75;  // libjpeg's scale, 1 (smallest) to 100 (finest)
    JpegSubsampling Subsampling = JpegSubsampling::Quarter420;
};

// Writes the whole file into the sink. The rows go into `bands` bands (1 when less, one per
// row of blocks when more), each compressed as one task of the runner. False when the image is
// empty or larger than JPEG allows, the library fails, or the sink refuses bytes; the sink may
// then hold part of a file.
bool WriteJpeg(const PixelRows& pixels, int bands, BandRunner& runner, ByteSink& sink,
               const JpegOptions& options = {});
