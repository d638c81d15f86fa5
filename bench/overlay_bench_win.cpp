// Times the steps by which the region overlay comes up, each on its own, N rounds:
//   capture       the whole desktop into a new 32-bit DIB section (CaptureDesktop)
//   darkened copy a second new DIB section, the capture copied into it and GDI+'s translucent
//                 fill of mid-grey at half opacity over all of it
//   window        CreateWindowEx of a topmost popup over the whole desktop, shown at once
//   first paint   the darkened copy blitted into the window just shown
// These are the steps the overlay took when it opened, one after the other on the UI thread
// ("before"). Beside them the same steps as the overlay takes them now ("now"):
//   capture       the whole desktop into the memory of the last capture (KeptImage)
//   darkened      the frozen picture dimmed band by band into a small bitmap, as the paint
//                 does it; timed alone, for it is no step of its own any more
//   window        the window made once, placed over the desktop and shown
//   first paint   the dimmed bands drawn straight from the frozen picture into it (DrawDimmed),
//                 the dimming included
//
//   mirelo_overlay_bench.exe RESULTS_FILE REPEATS
//
// RESULTS_FILE gets one line "step NAME MS" per step and round, after a first line
// "error: ..." when a step failed. A first round, not counted, loads what the steps need.

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/bmdc_win.h"
#include "bench/bench_program_win.h"
#include "capture/capture_sources_win.h"
#include "capture/kept_image_win.h"
#include "geometry/rect.h"
#include "framework/gdi_scope_win.h"
#include "framework/gdiplus_win.h"
#include "overlay/dimmed_bands_win.h"
#include "overlay/dimming.h"

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"MireloOverlayBench";
constexpr Gdiplus::ARGB DIMMING_COLOUR = 0x80808080;
// Long enough for Wine to put what was painted on the screen and to take a window down.
constexpr DWORD SETTLE_MS = 150;

struct Timing {
    std::string Step;
    double Ms = 0;
};

// Handles the messages of the timed windows for some time, so that what was drawn reaches the
// screen before the next step.
void Settle(DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    MSG message{};
    do {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
        ::Sleep(5);
    } while (::GetTickCount() - start < milliseconds);
}

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            // What is timed paints itself; the window only validates.
            fw::PaintDc paint(window);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// The darkened copy as the overlay made it: a new bitmap, the capture copied in, GDI+'s fill.
bool GdiplusDarkenedCopy(const CBMDC& desktop, CBMDC& dimmed) {
    if (!dimmed.Create(desktop.Width, desktop.Height)) {
        return false;
    }
    ::BitBlt(dimmed.MemoryDC, 0, 0, desktop.Width, desktop.Height, desktop.MemoryDC, 0, 0, SRCCOPY);
    Gdiplus::GpGraphics* context = nullptr;
    gdip::GdipCreateFromHDC(dimmed.MemoryDC, &context);
    fw::UniqueGdipGraphics graphics(context);
    Gdiplus::GpSolidFill* fill = nullptr;
    gdip::GdipCreateSolidFill(DIMMING_COLOUR, &fill);
    fw::UniqueGdipSolidFill brush(fill);
    if (!graphics || !brush) {
        return false;
    }
    return gdip::GdipFillRectangleI(graphics.get(), brush.get(), 0, 0, desktop.Width,
                                    desktop.Height) == Gdiplus::Ok;
}

void PaintWhole(HWND window, const CBMDC& picture) {
    fw::ClientDc dc(window);
    ::BitBlt(dc.Get(), 0, 0, picture.Width, picture.Height, picture.MemoryDC, 0, 0, SRCCOPY);
    ::GdiFlush();
}

// The overlay's opening as it was: every step new, every open.
std::string RoundAsBefore(std::vector<Timing>& timings) {
    Stopwatch watch;
    Rect desktop;
    ImagePtr frozen = CaptureDesktop(&desktop);
    timings.push_back({"before.capture", watch.Lap()});
    if (!frozen || frozen->MemoryDC == nullptr) {
        return "nothing was captured";
    }
    watch.Restart();
    CBMDC dimmed;
    const bool darkened = GdiplusDarkenedCopy(*frozen, dimmed);
    timings.push_back({"before.darkened", watch.Lap()});
    if (!darkened) {
        return "GDI+ did not darken the copy";
    }
    watch.Restart();
    HWND window =
        ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WINDOW_CLASS, L"",
                          WS_POPUP | WS_VISIBLE, desktop.left, desktop.top, Width(desktop),
                          Height(desktop), nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    timings.push_back({"before.window", watch.Lap()});
    if (window == nullptr) {
        return "the window was not made";
    }
    watch.Restart();
    PaintWhole(window, dimmed);
    timings.push_back({"before.paint", watch.Lap()});
    Settle(SETTLE_MS);
    ::DestroyWindow(window);
    Settle(SETTLE_MS);
    return {};
}

// What the overlay keeps from one opening to the next.
struct Kept {
    KeptImage Frozen;
    CBMDC Band;
    HWND Window = nullptr;
};

// The overlay's opening as it is now.
std::string RoundAsNow(Kept& kept, std::vector<Timing>& timings) {
    Stopwatch watch;
    Rect desktop;
    ImagePtr frozen = CaptureDesktop(
        &desktop, [&kept](int width, int height) { return kept.Frozen.Take(width, height); });
    timings.push_back({"now.capture", watch.Lap()});
    if (!frozen || frozen->MemoryDC == nullptr) {
        return "nothing was captured";
    }
    const PixelRows picture = frozen->Rows();
    CBMDC& band = kept.Band;
    if (band.Width != picture.Width) {
        band.Create(picture.Width, std::max(1, (1 << 20) / (picture.Width * 4)));
    }
    watch.Restart();
    for (int top = 0; top < picture.Height && band.Bits() != nullptr; top += band.Height) {
        DimArea(picture, Rect{0, top, picture.Width, std::min(picture.Height, top + band.Height)},
                band.Bits(), band.Rows().Stride);
    }
    timings.push_back({"now.darkened", watch.Lap()});
    if (kept.Window == nullptr) {
        kept.Window =
            ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WINDOW_CLASS, L"", WS_POPUP, 0, 0,
                              0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (kept.Window == nullptr) {
            return "the window was not made";
        }
    }
    watch.Restart();
    ::SetWindowPos(kept.Window, HWND_TOPMOST, desktop.left, desktop.top, Width(desktop),
                   Height(desktop), SWP_SHOWWINDOW);
    timings.push_back({"now.window", watch.Lap()});
    {
        fw::ClientDc dc(kept.Window);
        DrawDimmed(dc.Get(), *frozen, Rect{0, 0, Width(desktop), Height(desktop)}, band);
    }
    ::ValidateRect(kept.Window, nullptr);
    timings.push_back({"now.paint", watch.Lap()});
    Settle(SETTLE_MS);
    ::ShowWindow(kept.Window, SW_HIDE);
    Settle(SETTLE_MS);
    return {};
}

std::string RunBench(int repeats, std::vector<Timing>& timings) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = BenchWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = WINDOW_CLASS;
    if (::RegisterClassExW(&wc) == 0) {
        return "the window class was not registered";
    }
    std::string error;
    Kept kept;
    for (int i = 0; i <= repeats && error.empty(); ++i) {
        std::vector<Timing> round;
        error = RoundAsBefore(round);
        if (error.empty()) {
            error = RoundAsNow(kept, round);
        }
        if (i > 0) {
            timings.insert(timings.end(), round.begin(), round.end());
        }
    }
    if (kept.Window != nullptr) {
        ::DestroyWindow(kept.Window);
    }
    return error;
}

// Written under another name and renamed, so that the file appears only when it is complete.
int WriteResults(const std::wstring& resultsPath, const std::vector<Timing>& timings,
                 const std::string& error) {
    ResultsFile results(resultsPath, error);
    FILE* out = results.Get();
    if (out == nullptr) {
        return 1;
    }
    for (const Timing& t : timings) {
        std::fprintf(out, "step %s %.3f\n", t.Step.c_str(), t.Ms);
    }
    if (!results.Publish()) {
        return 1;
    }
    return error.empty() ? 0 : 1;
}

}  // namespace

// A window-less GUI program, so that Wine opens no console for it inside the desktop.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> arguments = BenchArguments(0);
    if (arguments.empty()) {
        return 2;
    }
    std::vector<Timing> timings;
    const std::string error =
        WithGdiplus([&] { return RunBench(_wtoi(arguments[1].c_str()), timings); });
    return WriteResults(arguments[0], timings, error);
}
