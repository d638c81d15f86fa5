#include "encode/png_file_win.h"

#include "encode/band_threads_win.h"
#include "encode/file_sink_win.h"
#include "encode/png_writer.h"
#include "encode/process_band_budget_win.h"

bool WritePngFile(const PixelRows& pixels, HANDLE file) {
    BandBudget& budget = ProcessBandBudget();
    const int bands = budget.Take(pixels.Height);
    BandThreads threads;
    FileSink sink(file);
    const bool written = WritePng(pixels, bands, threads, sink);
    budget.Give(bands);
    return written;
}
