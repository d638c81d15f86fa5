#pragma once
// JPEG files of screen pictures through libjpeg-turbo: baseline, with a JFIF header, three
// 8-bit components in YCbCr, made straight from the capture's 32-bit rows with no copy of them.

#include "encode/byte_sink.h"
#include "encode/pixel_rows.h"

// How finely the two colour components are kept beside the full brightness: every pixel, every
// second pixel across, or every second across and down.
enum class JpegSubsampling { Full444, Half422, Quarter420 };

// The defaults are what GDI+ writes when it is given no parameters: its files carry the
// quantisation tables of libjpeg's quality 75 and colour at a quarter (bench/run_bench.py
// reads both out of them), and the writer's files of the benchmark's pictures come out at
// their size.
struct JpegOptions {
    int Quality = 75;  // libjpeg's scale, 1 (smallest) to 100 (finest)
    JpegSubsampling Subsampling = JpegSubsampling::Quarter420;
};

// Writes the whole file into the sink. False when the image is empty or larger than JPEG
// allows, the library fails, or the sink refuses bytes; the sink may then hold part of a file.
bool WriteJpeg(const PixelRows& pixels, ByteSink& sink, const JpegOptions& options = {});
