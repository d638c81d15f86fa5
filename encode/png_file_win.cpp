#include "encode/png_file_win.h"

#include "encode/band_threads_win.h"
#include "encode/file_sink_win.h"
#include "encode/png_bands.h"
#include "encode/png_writer.h"

namespace {

// Every encoder job of the process shares the machine's cores.
BandBudget& ProcessBandBudget() {
    static BandBudget budget([] {
        SYSTEM_INFO system{};
        ::GetSystemInfo(&system);
        return static_cast<int>(system.dwNumberOfProcessors);
    }());
    return budget;
}

}  // namespace

bool WritePngFile(const PixelRows& pixels, HANDLE file) {
    BandBudget& budget = ProcessBandBudget();
    const int bands = budget.Take(pixels.Height);
    BandThreads threads;
    FileSink sink(file);
    const bool written = WritePng(pixels, bands, threads, sink);
    budget.Give(bands);
    return written;
}
