// Times the steps that one shot of the whole desktop goes through, each on its own, with the
// program's own capture and writers, beside the GDI+ calls that encoder jobs made before them:
//   capture  CaptureDesktop, one GDI copy per monitor piece into a new 32-bit DIB section
//   convert  a GDI+ 24bpp bitmap, its graphics and DC, BitBlt from the capture into it
//   png/jpeg GdipSaveImageToFile with the encoder's default parameters
//   pixels   the capture's rows, read in place as an encoder job hands them to its writer
//   new png  the program's PNG writer into a file, on as many bands as an encoder job would use
//   bands    the same writer on 1, 2, 4 and 8 bands
//   new jpeg the program's JPEG writer into a file, on as many bands as an encoder job would use
//   jpeg bands the same writer on 1, 2, 4 and 8 bands
//
//   mirelo_capture_bench.exe RESULTS_FILE REPEATS SCRATCH_FOLDER
//
// RESULTS_FILE gets one line per repeat: "capture_ms convert_ms png_ms jpeg_ms png_bytes
// jpeg_bytes pixels_ms new_png_ms new_png_bytes new_png_bands band1_ms band2_ms band4_ms
// band8_ms new_jpeg_ms new_jpeg_bytes jpeg_band1_ms jpeg_band2_ms jpeg_band4_ms jpeg_band8_ms",
// after a first line "error: ..." when a step failed;
// then, from the first round, one line "jpeg-size QUALITY SUBSAMPLING BYTES" for each quality
// and subsampling (444, 422, 420) that the JPEG writer was tried at. A first round, not
// counted, loads the codecs. The files of the last round stay in SCRATCH_FOLDER as shot.png,
// shot.jpg, new.png and new.jpg, so that the caller can check what was captured.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_program_win.h"
#include "capture/capture_sources_win.h"
#include "capture/image_pixels_win.h"
#include "encode/band_budget.h"
#include "encode/band_threads_win.h"
#include "encode/file_sink_win.h"
#include "encode/image_encoding_win.h"
#include "encode/jpeg_file_win.h"
#include "encode/jpeg_writer.h"
#include "encode/png_file_win.h"
#include "encode/png_writer.h"
#include "framework/gdiplus_win.h"
#include "framework/unique_handle_win.h"
#include "shots/join_path.h"

namespace {

// The 24-bit GDI+ copy of the captured pixels by which encoder jobs made their files before
// the program's own writers took over, so that the writers are measured beside it.
fw::UniqueGdipBitmap CopyTo24BitBitmap(HDC pixels, int width, int height) {
    Gdiplus::GpBitmap* created = nullptr;
    gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat24bppRGB, nullptr, &created);
    fw::UniqueGdipBitmap bitmap(created);
    if (!bitmap) {
        return bitmap;
    }
    Gdiplus::GpGraphics* context = nullptr;
    gdip::GdipGetImageGraphicsContext(bitmap.get(), &context);
    fw::UniqueGdipGraphics graphics(context);
    if (graphics) {
        HDC dc = nullptr;
        gdip::GdipGetDC(graphics.get(), &dc);
        if (dc != nullptr) {
            ::BitBlt(dc, 0, 0, width, height, pixels, 0, 0, SRCCOPY);
            gdip::GdipReleaseDC(graphics.get(), dc);
        }
    }
    return bitmap;
}

long long FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct Round {
    double CaptureMs = 0;
    double ConvertMs = 0;
    double PngMs = 0;
    double JpegMs = 0;
    long long PngBytes = 0;
    long long JpegBytes = 0;
    double PixelsMs = 0;
    double NewPngMs = 0;
    long long NewPngBytes = 0;
    int NewPngBands = 0;
    double BandMs[4] = {};
    double NewJpegMs = 0;
    long long NewJpegBytes = 0;
    double JpegBandMs[4] = {};
};

constexpr int BANDS_TIMED[] = {1, 2, 4, 8};

// The JPEG writer's size at each of these, to set beside the size of GDI+'s default file.
constexpr int QUALITIES_TRIED[] = {50, 60, 70, 75, 80, 85, 90, 95};
struct SubsamplingTried {
    JpegSubsampling Subsampling;
    int Name;
};
constexpr SubsamplingTried SUBSAMPLINGS_TRIED[] = {{JpegSubsampling::Full444, 444},
                                                   {JpegSubsampling::Half422, 422},
                                                   {JpegSubsampling::Quarter420, 420}};

struct JpegSize {
    int Quality = 0;
    int Subsampling = 0;
    size_t Bytes = 0;
};

class CountingSink : public ByteSink {
  public:
    bool Write(const uint8_t*, size_t size) override {
        Bytes += size;
        return true;
    }
    size_t Bytes = 0;
};

fw::UniqueFile NewFile(const std::wstring& path) {
    return fw::UniqueFile(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A writer on a fixed number of bands, into a file; false when it failed.
bool WriteBands(const PixelRows& rows, int bands, const std::wstring& path, bool jpeg) {
    fw::UniqueFile file = NewFile(path);
    BandThreads threads;
    FileSink sink(file.Get());
    return file &&
           (jpeg ? WriteJpeg(rows, bands, threads, sink) : WritePng(rows, bands, threads, sink));
}

std::string TryJpegSizes(const PixelRows& rows, std::vector<JpegSize>& sizes) {
    for (const int quality : QUALITIES_TRIED) {
        for (const SubsamplingTried& tried : SUBSAMPLINGS_TRIED) {
            CountingSink sink;
            SerialBandRunner runner;
            if (!WriteJpeg(rows, 1, runner, sink, {quality, tried.Subsampling})) {
                return "the JPEG writer failed at quality " + std::to_string(quality);
            }
            sizes.push_back({quality, tried.Name, sink.Bytes});
        }
    }
    return {};
}

// The program's own writers of one round, on the same capture as the GDI+ steps.
std::string RunWriters(const ImagePtr& image, const std::wstring& newPath,
                       const std::wstring& bandsPath, const std::wstring& jpegPath, Round& round,
                       std::vector<JpegSize>* sizes) {
    Stopwatch watch;
    const ImagePixels pixels(image);
    round.PixelsMs = watch.Lap();
    const PixelRows rows = pixels.Rows();
    if (rows.Top == nullptr) {
        return "the image has no pixels";
    }
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    round.NewPngBands = BandCount(static_cast<int>(system.dwNumberOfProcessors), 0, rows.Height);
    watch.Restart();
    fw::UniqueFile file = NewFile(newPath);
    const bool written = file && WritePngFile(rows, file.Get());
    file.Reset();
    round.NewPngMs = watch.Lap();
    if (!written) {
        return "the PNG writer failed";
    }
    round.NewPngBytes = FileSize(newPath);
    for (size_t i = 0; i < std::size(BANDS_TIMED); ++i) {
        watch.Restart();
        if (!WriteBands(rows, BANDS_TIMED[i], bandsPath, false)) {
            return "the PNG writer failed on " + std::to_string(BANDS_TIMED[i]) + " bands";
        }
        round.BandMs[i] = watch.Lap();
    }
    watch.Restart();
    fw::UniqueFile jpegFile = NewFile(jpegPath);
    const bool jpegWritten = jpegFile && WriteJpegFile(rows, jpegFile.Get());
    jpegFile.Reset();
    round.NewJpegMs = watch.Lap();
    if (!jpegWritten) {
        return "the JPEG writer failed";
    }
    round.NewJpegBytes = FileSize(jpegPath);
    for (size_t i = 0; i < std::size(BANDS_TIMED); ++i) {
        watch.Restart();
        if (!WriteBands(rows, BANDS_TIMED[i], bandsPath, true)) {
            return "the JPEG writer failed on " + std::to_string(BANDS_TIMED[i]) + " bands";
        }
        round.JpegBandMs[i] = watch.Lap();
    }
    return sizes != nullptr ? TryJpegSizes(rows, *sizes) : std::string();
}

struct Paths {
    std::wstring Png, Jpeg, NewPng, Bands, NewJpeg;
};

// `sizes`, when given, gets the JPEG writer's sizes on this round's capture.
std::string RunRound(const CLSID& png, const CLSID& jpeg, const Paths& paths, Round& round,
                     std::vector<JpegSize>* sizes) {
    Stopwatch watch;
    ImagePtr image = CaptureDesktop();
    round.CaptureMs = watch.Lap();
    if (!image || image->MemoryDC == nullptr) {
        return "nothing was captured";
    }
    const std::string error =
        RunWriters(image, paths.NewPng, paths.Bands, paths.NewJpeg, round, sizes);
    if (!error.empty()) {
        return error;
    }
    watch.Restart();
    fw::UniqueGdipBitmap bitmap = CopyTo24BitBitmap(image->MemoryDC, image->Width, image->Height);
    round.ConvertMs = watch.Lap();
    image.reset();
    if (!bitmap) {
        return "GDI+ made no 24-bit bitmap";
    }
    watch.Restart();
    const auto pngStatus =
        gdip::GdipSaveImageToFile(bitmap.get(), paths.Png.c_str(), &png, nullptr);
    round.PngMs = watch.Lap();
    const auto jpegStatus =
        gdip::GdipSaveImageToFile(bitmap.get(), paths.Jpeg.c_str(), &jpeg, nullptr);
    round.JpegMs = watch.Lap();
    bitmap.reset();
    if (pngStatus != Gdiplus::Ok || jpegStatus != Gdiplus::Ok) {
        return "saving failed: PNG status " + std::to_string(pngStatus) + ", JPEG status " +
               std::to_string(jpegStatus);
    }
    round.PngBytes = FileSize(paths.Png);
    round.JpegBytes = FileSize(paths.Jpeg);
    return {};
}

// Runs the rounds; an empty text, or what went wrong.
std::string RunBench(int repeats, const std::wstring& scratch, std::vector<Round>& rounds,
                     std::vector<JpegSize>& sizes) {
    const CLSID png = FindImageEncoder(L"image/png");
    const CLSID jpeg = FindImageEncoder(L"image/jpeg");
    if (png == CLSID{} || jpeg == CLSID{}) {
        return "GDI+ has no PNG or JPEG encoder";
    }
    const Paths paths{JoinPath(scratch, L"shot.png"), JoinPath(scratch, L"shot.jpg"),
                      JoinPath(scratch, L"new.png"), JoinPath(scratch, L"bands.png"),
                      JoinPath(scratch, L"new.jpg")};
    Round round;
    std::string error;
    for (int i = 0; i <= repeats && error.empty(); ++i) {
        error = RunRound(png, jpeg, paths, round, i == 0 ? &sizes : nullptr);
        if (i > 0 && error.empty()) {
            rounds.push_back(round);
        }
    }
    return error;
}

// Written under another name and renamed, so that the file appears only when it is complete.
int WriteResults(const std::wstring& resultsPath, const std::vector<Round>& rounds,
                 const std::vector<JpegSize>& sizes, const std::string& error) {
    ResultsFile results(resultsPath, error);
    FILE* out = results.Get();
    if (out == nullptr) {
        return 1;
    }
    for (const Round& r : rounds) {
        std::fprintf(out,
                     "%.3f %.3f %.3f %.3f %lld %lld %.3f %.3f %lld %d %.3f %.3f %.3f %.3f %.3f "
                     "%lld %.3f %.3f %.3f %.3f\n",
                     r.CaptureMs, r.ConvertMs, r.PngMs, r.JpegMs, r.PngBytes, r.JpegBytes,
                     r.PixelsMs, r.NewPngMs, r.NewPngBytes, r.NewPngBands, r.BandMs[0], r.BandMs[1],
                     r.BandMs[2], r.BandMs[3], r.NewJpegMs, r.NewJpegBytes, r.JpegBandMs[0],
                     r.JpegBandMs[1], r.JpegBandMs[2], r.JpegBandMs[3]);
    }
    for (const JpegSize& size : sizes) {
        std::fprintf(out, "jpeg-size %d %d %zu\n", size.Quality, size.Subsampling, size.Bytes);
    }
    if (!results.Publish()) {
        return 1;
    }
    return error.empty() ? 0 : 1;
}

}  // namespace

// A window-less GUI program, so that Wine opens no console for it inside the desktop.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> arguments = BenchArguments(1);
    if (arguments.empty()) {
        return 2;
    }
    std::vector<Round> rounds;
    std::vector<JpegSize> sizes;
    const std::string error = WithGdiplus(
        [&] { return RunBench(_wtoi(arguments[1].c_str()), arguments[2], rounds, sizes); });
    return WriteResults(arguments[0], rounds, sizes, error);
}
