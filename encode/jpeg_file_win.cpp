#include "encode/jpeg_file_win.h"

#include "encode/file_sink_win.h"
#include "encode/jpeg_writer.h"
#include "encode/process_band_budget_win.h"

namespace {

// A band compresses so fast that a thread of its own hardly pays: at 1920 x 1080 under Wine,
// 2 bands took 12 ms against 16 for one, and 4 or 8 no less than 2, since each thread takes
// about a millisecond to start (bench/capture_bench_win.cpp, the JPEG band counts).
constexpr int JPEG_LEAST_BAND_ROWS = 512;

}  // namespace

bool WriteJpegFile(const PixelRows& pixels, HANDLE file) {
    FileSink sink(file);
    return WriteOnBandThreads(
        pixels.Height, JPEG_LEAST_BAND_ROWS,
        [&](int bands, BandRunner& runner) { return WriteJpeg(pixels, bands, runner, sink); });
}
