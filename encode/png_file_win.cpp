#include "encode/png_file_win.h"

#include "encode/copying_sink.h"
#include "encode/file_sink_win.h"
#include "encode/png_writer.h"
#include "encode/process_band_budget_win.h"

bool WritePngFile(const PixelRows& pixels, HANDLE file, std::vector<uint8_t>* copy) {
    FileSink fileSink(file);
    CopyingSink sink(fileSink, copy);
    const bool written = WriteOnBandThreads(
        pixels.Height, MIN_BAND_ROWS,
        [&](int bands, BandRunner& runner) { return WritePng(pixels, bands, runner, sink); });
    if (!written && copy != nullptr) {
        copy->clear();
    }
    return written;
}
