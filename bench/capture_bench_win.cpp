// Times the steps that one shot of the whole desktop goes through, each on its own, with the
// program's own capture and the same GDI+ calls that an encoder job makes:
//   capture  CaptureDesktop, one GDI copy per monitor piece into a screen-format bitmap
//   convert  a GDI+ 24bpp bitmap, its graphics and DC, BitBlt from the capture into it
//   png/jpeg GdipSaveImageToFile with the encoder's default parameters
//
//   mirelo_capture_bench.exe RESULTS_FILE REPEATS SCRATCH_FOLDER
//
// RESULTS_FILE gets one line per repeat: "capture_ms convert_ms png_ms jpeg_ms png_bytes
// jpeg_bytes", after a first line "error: ..." when a step failed. A first round, not written,
// loads the codecs. The files of the last round stay in
// SCRATCH_FOLDER as shot.png and shot.jpg, so that the caller can check what was captured.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/mirelo_app_win.h"
#include "capture/capture_sources_win.h"
#include "capture/image_encoding_win.h"
#include "capture/join_path.h"
#include "framework/gdiplus_win.h"

// The capture code reaches the application object through App(); this program has its own.
CMireloApp& App() {
    static CMireloApp app;
    return app;
}

namespace {

class Stopwatch {
  public:
    Stopwatch() {
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        ticksPerMs_ = static_cast<double>(frequency.QuadPart) / 1000.0;
        Restart();
    }
    void Restart() { ::QueryPerformanceCounter(&start_); }
    // Milliseconds since the last restart; restarts the watch for the next step.
    double Lap() {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        const double ms = static_cast<double>(now.QuadPart - start_.QuadPart) / ticksPerMs_;
        start_ = now;
        return ms;
    }

  private:
    double ticksPerMs_ = 1.0;
    LARGE_INTEGER start_{};
};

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
};

std::string RunRound(const CLSID& png, const CLSID& jpeg, const std::wstring& pngPath,
                     const std::wstring& jpegPath, Round& round) {
    Stopwatch watch;
    ImagePtr image = CaptureDesktop();
    round.CaptureMs = watch.Lap();
    if (!image || image->MemoryDC == nullptr) {
        return "nothing was captured";
    }
    watch.Restart();
    fw::UniqueGdipBitmap bitmap = CopyTo24BitBitmap(image.get());
    round.ConvertMs = watch.Lap();
    image.reset();
    if (!bitmap) {
        return "GDI+ made no 24-bit bitmap";
    }
    watch.Restart();
    const auto pngStatus = gdip::GdipSaveImageToFile(bitmap.get(), pngPath.c_str(), &png, nullptr);
    round.PngMs = watch.Lap();
    const auto jpegStatus =
        gdip::GdipSaveImageToFile(bitmap.get(), jpegPath.c_str(), &jpeg, nullptr);
    round.JpegMs = watch.Lap();
    bitmap.reset();
    if (pngStatus != Gdiplus::Ok || jpegStatus != Gdiplus::Ok) {
        return "saving failed: PNG status " + std::to_string(pngStatus) + ", JPEG status " +
               std::to_string(jpegStatus);
    }
    round.PngBytes = FileSize(pngPath);
    round.JpegBytes = FileSize(jpegPath);
    return {};
}

// Runs the rounds; an empty text, or what went wrong.
std::string RunBench(int repeats, const std::wstring& scratch, std::vector<Round>& rounds) {
    const CLSID png = FindImageEncoder(L"image/png");
    const CLSID jpeg = FindImageEncoder(L"image/jpeg");
    if (png == CLSID{} || jpeg == CLSID{}) {
        return "GDI+ has no PNG or JPEG encoder";
    }
    const std::wstring pngPath = JoinPath(scratch, L"shot.png");
    const std::wstring jpegPath = JoinPath(scratch, L"shot.jpg");
    Round round;
    std::string error;
    for (int i = 0; i <= repeats && error.empty(); ++i) {
        error = RunRound(png, jpeg, pngPath, jpegPath, round);
        if (i > 0 && error.empty()) {
            rounds.push_back(round);
        }
    }
    return error;
}

// Written under another name and renamed, so that the file appears only when it is complete.
int WriteResults(const std::wstring& resultsPath, const std::vector<Round>& rounds,
                 const std::string& error) {
    const std::wstring partPath = resultsPath + L".part";
    FILE* out = _wfopen(partPath.c_str(), L"w");
    if (out == nullptr) {
        return 1;
    }
    if (!error.empty()) {
        std::fprintf(out, "error: %s\n", error.c_str());
    }
    for (const Round& r : rounds) {
        std::fprintf(out, "%.3f %.3f %.3f %.3f %lld %lld\n", r.CaptureMs, r.ConvertMs, r.PngMs,
                     r.JpegMs, r.PngBytes, r.JpegBytes);
    }
    std::fclose(out);
    if (!::MoveFileExW(partPath.c_str(), resultsPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return 1;
    }
    return error.empty() ? 0 : 1;
}

}  // namespace

// A window-less GUI program, so that Wine opens no console for it inside the desktop.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 4 || _wtoi(argv[2]) < 1) {
        return 2;
    }
    // The program is system DPI aware; so is its benchmark, so that it sees the same pixels.
    ::SetProcessDPIAware();
    std::vector<Round> rounds;
    std::string error;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        error = RunBench(_wtoi(argv[2]), argv[3], rounds);
        Gdiplus::GdiplusShutdown(token);
    } else {
        error = "GDI+ did not start";
    }
    const int status = WriteResults(argv[1], rounds, error);
    ::LocalFree(argv);
    return status;
}
