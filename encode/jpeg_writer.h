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

// The defaults are what GDI+ writes when it is given no parameters: the tables of libjpeg's
// quality 75 and colour at a quarter, as its files show (bench/run_bench.py reads both out of
// them); the writer's files of the benchmark's pictures come out at their size.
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
