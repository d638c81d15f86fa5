// The capture sources on a real screen: a topmost window of known coloured blocks is put on the
// screen and every capture must hold exactly those pixels at the right place.

#include <dwmapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/bmdc_win.h"
#include "capture/capture_sources_win.h"
#include "capture/capture_target_pool_win.h"
#include "geometry/rect_win.h"

namespace {

constexpr wchar_t PATTERN_CLASS[] = L"MireloCaptureTestPattern";
constexpr int BLOCK = 40;
constexpr int COLUMNS = 4;
constexpr int ROWS = 3;
constexpr int PATTERN_WIDTH = BLOCK * COLUMNS;
constexpr int PATTERN_HEIGHT = BLOCK * ROWS;
constexpr int PATTERN_LEFT = 150;
constexpr int PATTERN_TOP = 90;

// Saturated colours, none of them black or white like the bare X root.
constexpr COLORREF BLOCK_COLOURS[ROWS][COLUMNS] = {
    {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)},
    {RGB(255, 0, 255), RGB(0, 255, 255), RGB(128, 0, 0), RGB(0, 128, 0)},
    {RGB(0, 0, 128), RGB(128, 128, 0), RGB(128, 0, 128), RGB(0, 128, 128)},
};

LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(window, &paint);
        for (int row = 0; row < ROWS; ++row) {
            for (int column = 0; column < COLUMNS; ++column) {
                const RECT block{column * BLOCK, row * BLOCK, (column + 1) * BLOCK,
                                 (row + 1) * BLOCK};
                HBRUSH brush = ::CreateSolidBrush(BLOCK_COLOURS[row][column]);
                ::FillRect(dc, &block, brush);
                ::DeleteObject(brush);
            }
        }
        ::EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        return 1;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void PumpMessages() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Pixels that pin the pattern down: every block's four corner pixels, so that a shift by one
// pixel in any direction, a mirror or a wrong size shows.
struct Sample {
    int x;
    int y;
    COLORREF colour;
};

std::vector<Sample> PatternSamples() {
    std::vector<Sample> samples;
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const int left = column * BLOCK;
            const int top = row * BLOCK;
            for (const int x : {left, left + BLOCK - 1}) {
                for (const int y : {top, top + BLOCK - 1}) {
                    samples.push_back({x, y, BLOCK_COLOURS[row][column]});
                }
            }
        }
    }
    return samples;
}

std::string Hex(COLORREF colour) {
    char text[16];
    ::wsprintfA(text, "%06lX", static_cast<unsigned long>(colour));
    return text;
}

// Checks the pattern in the image, with the pattern's top-left pixel at origin in image
// coordinates; samples outside the image are skipped.
void ExpectPattern(const CBMDC& image, POINT origin) {
    ASSERT_NE(image.MemoryDC, nullptr);
    int checked = 0;
    for (const Sample& s : PatternSamples()) {
        const int x = origin.x + s.x;
        const int y = origin.y + s.y;
        if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) {
            continue;
        }
        ++checked;
        EXPECT_EQ(Hex(::GetPixel(image.MemoryDC, x, y)), Hex(s.colour))
            << "image pixel (" << x << ", " << y << ")";
    }
    EXPECT_GT(checked, 0) << "no part of the pattern lies in the image";
}

Rect VirtualScreen() {
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return Rect{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

class CaptureSourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = PatternProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = PATTERN_CLASS;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        ::RegisterClassExW(&windowClass);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, PATTERN_CLASS, L"pattern", WS_POPUP,
                                    PATTERN_LEFT, PATTERN_TOP, PATTERN_WIDTH, PATTERN_HEIGHT,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr) << "CreateWindowExW failed with error " << ::GetLastError();
        ::ShowWindow(window_, SW_SHOW);
        ::UpdateWindow(window_);
        WaitUntilOnScreen();
    }

    void TearDown() override {
        if (window_ != nullptr) {
            ::DestroyWindow(window_);
            PumpMessages();
        }
    }

    Rect PatternRect() const {
        RECT r{};
        ::GetWindowRect(window_, &r);
        return ToRect(r);
    }

    // The window reaches the screen some time after it painted itself; wait until the screen
    // shows every sample of it.
    void WaitUntilOnScreen() {
        const Rect where = PatternRect();
        for (int attempt = 0; attempt < 250; ++attempt) {
            PumpMessages();
            HDC screen = ::GetDC(nullptr);
            bool all = true;
            for (const Sample& s : PatternSamples()) {
                if (::GetPixel(screen, where.left + s.x, where.top + s.y) != s.colour) {
                    all = false;
                    break;
                }
            }
            ::ReleaseDC(nullptr, screen);
            if (all) {
                return;
            }
            ::Sleep(20);
        }
        FAIL() << "the pattern window never showed on the screen";
    }

    void MakeForeground() {
        ::SetForegroundWindow(window_);
        for (int attempt = 0; attempt < 100 && ::GetForegroundWindow() != window_; ++attempt) {
            PumpMessages();
            ::Sleep(20);
        }
        ASSERT_EQ(::GetForegroundWindow(), window_);
    }

    HWND window_ = nullptr;
};

TEST_F(CaptureSourcesTest, DesktopHoldsThePatternAtItsScreenPlace) {
    const Rect screen = VirtualScreen();
    Rect desktop{1, 2, 3, 4};
    ImagePtr image = CaptureDesktop(&desktop);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(desktop, screen);
    EXPECT_EQ(image->Width, Width(screen));
    EXPECT_EQ(image->Height, Height(screen));
    const Rect pattern = PatternRect();
    ExpectPattern(*image, POINT{pattern.left - screen.left, pattern.top - screen.top});

    ImagePtr again = CaptureDesktop();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width, Width(screen));
    EXPECT_EQ(again->Height, Height(screen));
}

TEST_F(CaptureSourcesTest, RectYieldsTheVisiblePartOnly) {
    const Rect screen = VirtualScreen();
    const Rect pattern = PatternRect();
    struct Case {
        const char* name;
        Rect rect;
        std::optional<Rect> visible;  // the image's place on the screen
    };
    const Rect inside{pattern.left + 10, pattern.top + 5, pattern.right - 10, pattern.bottom - 5};
    const Rect offTopLeft{screen.left - 50, screen.top - 30, pattern.right + 20,
                          pattern.bottom + 20};
    const Rect offBottomRight{pattern.left, pattern.top, screen.right + 100, screen.bottom + 70};
    const Case cases[] = {
        {"inside the pattern", inside, inside},
        {"off the top left", offTopLeft,
         Rect{screen.left, screen.top, pattern.right + 20, pattern.bottom + 20}},
        {"off the bottom right", offBottomRight,
         Rect{pattern.left, pattern.top, screen.right, screen.bottom}},
        {"wholly off", Rect{screen.right + 10, screen.top, screen.right + 200, screen.bottom},
         std::nullopt},
        {"empty", Rect{pattern.left, pattern.top, pattern.left, pattern.bottom}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = CaptureRect(c.rect);
        std::shared_ptr<Rect> visible = VisiblePartOfRect(c.rect);
        if (!c.visible) {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(visible, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        ASSERT_NE(visible, nullptr);
        EXPECT_EQ(*visible, *c.visible);
        EXPECT_EQ(image->Width, Width(*c.visible));
        EXPECT_EQ(image->Height, Height(*c.visible));
        ExpectPattern(*image, POINT{pattern.left - c.visible->left, pattern.top - c.visible->top});
    }
}

TEST_F(CaptureSourcesTest, CursorMonitorIsTheWholeMonitorUnderTheCursor) {
    const Rect pattern = PatternRect();
    const POINT cursor{(pattern.left + pattern.right) / 2, (pattern.top + pattern.bottom) / 2};
    ASSERT_TRUE(::SetCursorPos(cursor.x, cursor.y));
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info));
    ImagePtr image = CaptureCursorMonitor();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, info.rcMonitor.right - info.rcMonitor.left);
    EXPECT_EQ(image->Height, info.rcMonitor.bottom - info.rcMonitor.top);
    // The block corners around the cursor's hot spot show the pattern: no cursor is drawn.
    ExpectPattern(*image,
                  POINT{pattern.left - info.rcMonitor.left, pattern.top - info.rcMonitor.top});
}

TEST_F(CaptureSourcesTest, ActiveWindowIsItsFrameEvenWithoutCompositorBounds) {
    ASSERT_NO_FATAL_FAILURE(MakeForeground());
    RECT extended{};
    const bool compositorBounds = SUCCEEDED(
        ::DwmGetWindowAttribute(window_, DWMWA_EXTENDED_FRAME_BOUNDS, &extended, sizeof(extended)));
    RecordProperty("frame_source", compositorBounds ? "compositor" : "window rectangle");
    ImagePtr image = CaptureActiveWindow();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, PATTERN_WIDTH);
    EXPECT_EQ(image->Height, PATTERN_HEIGHT);
    ExpectPattern(*image, POINT{0, 0});
}

TEST_F(CaptureSourcesTest, ActiveWindowOffTheMonitorsOrHiddenGivesNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeForeground());
    const Rect screen = VirtualScreen();
    ::SetWindowPos(window_, nullptr, screen.right + 50, screen.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    ASSERT_EQ(::GetForegroundWindow(), window_);
    EXPECT_EQ(CaptureActiveWindow(), nullptr);

    // Hiding through SetWindowPos leaves the window in the foreground.
    ::SetWindowPos(window_, nullptr, PATTERN_LEFT, PATTERN_TOP, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    PumpMessages();
    ASSERT_EQ(::GetForegroundWindow(), window_);
    ASSERT_FALSE(::IsWindowVisible(window_));
    EXPECT_EQ(CaptureActiveWindow(), nullptr);
}

// Every pixel of an image, all four bytes, read through its rows.
std::vector<uint8_t> RowBytes(const CBMDC& image) {
    const PixelRows rows = image.Rows();
    std::vector<uint8_t> bytes;
    for (int y = 0; y < rows.Height; ++y) {
        const uint8_t* row = rows.Top + y * rows.Stride;
        for (int x = 0; x < rows.Width; ++x) {
            bytes.insert(bytes.end(), row + 4 * x, row + 4 * x + 3);
        }
    }
    return bytes;
}

// Paints the whole bitmap of an image, past its picture too, in a colour no capture shows here.
void Soil(CBMDC& image) {
    const RECT all{0, 0, 1 << 14, 1 << 14};
    HBRUSH brush = ::CreateSolidBrush(RGB(0x5A, 0xA5, 0x3C));
    ::FillRect(image.MemoryDC, &all, brush);
    ::DeleteObject(brush);
    ::GdiFlush();
}

TEST_F(CaptureSourcesTest, ACaptureIntoAKeptTargetShowsWhatANewImageShows) {
    const Rect screen = VirtualScreen();
    const Rect pattern = PatternRect();
    // Plans as the ranges make them, and two that reach past the monitors, as the desktop of
    // monitors side by side with different heights does, or cut a clip out of their bounds.
    struct Case {
        const char* name;
        CopyPlan plan;
        int blackPixels;  // where no monitor is or outside the clip
    };
    const Rect around{pattern.left - 20, pattern.top - 10, pattern.right + 20, pattern.bottom + 10};
    const Rect offTopLeft{screen.left - 30, screen.top - 20, pattern.right, pattern.bottom};
    const Rect onScreen{screen.left, screen.top, pattern.right, pattern.bottom};
    const Case cases[] = {
        {"the desktop", {screen, std::nullopt}, 0},
        {"a region", {around, around}, 0},
        {"off the monitors at the top left",
         {offTopLeft, std::nullopt},
         Width(offTopLeft) * Height(offTopLeft) - Width(onScreen) * Height(onScreen)},
        {"a clip inside its bounds",
         {around, Rect{pattern.left, pattern.top, pattern.right, pattern.bottom}},
         Width(around) * Height(around) - PATTERN_WIDTH * PATTERN_HEIGHT},
    };
    CaptureTargetPool pool(1);
    const HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ImageSource kept = [&](int width, int height) { return pool.Take(width, height, never); };
    HBITMAP target = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The target last held other pixels, everywhere.
            ImagePtr before = kept(1, 1);
            ASSERT_NE(before, nullptr);
            ASSERT_NE(before->Bitmap, nullptr);
            if (target != nullptr) {
                EXPECT_EQ(before->Bitmap, target) << "one target, kept";
            }
            target = before->Bitmap;
            Soil(*before);
        }
        const ImagePtr fresh = CaptureByPlan(c.plan);
        const ImagePtr reused = CaptureByPlan(c.plan, kept);
        ASSERT_TRUE(fresh && fresh->Bitmap != nullptr);
        ASSERT_TRUE(reused && reused->Bitmap != nullptr);
        EXPECT_EQ(reused->Bitmap, target);
        ASSERT_EQ(reused->Width, Width(c.plan.Bounds));
        ASSERT_EQ(reused->Height, Height(c.plan.Bounds));
        const std::vector<uint8_t> expected = RowBytes(*fresh);
        const std::vector<uint8_t> got = RowBytes(*reused);
        ASSERT_EQ(got.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            differing += got[i] != expected[i];
        }
        EXPECT_EQ(differing, 0u) << "bytes that differ from a new image's";
        // The new image is black where nothing was copied, and so is the kept one.
        int black = 0;
        for (size_t i = 0; i + 2 < got.size(); i += 3) {
            black += (got[i] | got[i + 1] | got[i + 2]) == 0;
        }
        EXPECT_GE(black, c.blackPixels);
        ExpectPattern(*reused,
                      POINT{pattern.left - c.plan.Bounds.left, pattern.top - c.plan.Bounds.top});
    }
    ::CloseHandle(never);
}

TEST_F(CaptureSourcesTest, ATargetStillReadIsNeverCapturedIntoAndATakeWaitsForOne) {
    CaptureTargetPool pool(2);
    const HANDLE quit = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ImageSource kept = [&](int width, int height) { return pool.Take(width, height, quit); };
    ImagePtr first = CaptureDesktop(nullptr, kept);
    ASSERT_TRUE(first && first->Bitmap != nullptr);
    // What an encoder reads of it: marked, so that a capture over it would show.
    Soil(*first);
    const std::vector<uint8_t> read = RowBytes(*first);

    ImagePtr second = CaptureDesktop(nullptr, kept);
    ASSERT_TRUE(second && second->Bitmap != nullptr);
    EXPECT_NE(second->Bitmap, first->Bitmap);
    EXPECT_TRUE(RowBytes(*first) == read) << "the first target was written while still read";
    EXPECT_EQ(pool.InUse(), 2u);

    // Both are read: the next capture waits until one comes back, and takes that one.
    struct Waiter {
        CaptureTargetPool* Pool;
        HANDLE Quit;
        ImagePtr Image;
        std::atomic<bool> Done{false};
    } waiter{&pool, quit, nullptr};
    const HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* w = static_cast<Waiter*>(parameter);
            w->Image = CaptureDesktop(nullptr, [w](int width, int height) {
                return w->Pool->Take(width, height, w->Quit);
            });
            w->Done.store(true);
            return 0;
        },
        &waiter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 3000 && !pool.Waiting(); ++i) {
        ::Sleep(10);
    }
    ASSERT_TRUE(pool.Waiting());
    EXPECT_FALSE(waiter.Done.load());
    EXPECT_TRUE(RowBytes(*first) == read);
    const HBITMAP freed = second->Bitmap;
    second.reset();
    ASSERT_EQ(::WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
    ASSERT_TRUE(waiter.Image && waiter.Image->Bitmap != nullptr);
    EXPECT_EQ(waiter.Image->Bitmap, freed);
    EXPECT_TRUE(RowBytes(*first) == read);

    // Quitting while waiting gives no image and takes nothing.
    ::SetEvent(quit);
    EXPECT_EQ(CaptureDesktop(nullptr, kept), nullptr);
    EXPECT_EQ(pool.InUse(), 2u);
    ::CloseHandle(quit);
}

TEST(CBMDCTest, CreateMakesATopDownThirtyTwoBitSectionReadInPlace) {
    CBMDC image;
    EXPECT_EQ(image.Bitmap, nullptr);
    EXPECT_EQ(image.MemoryDC, nullptr);
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.Height, 0);
    EXPECT_EQ(image.Rows().Top, nullptr);
    ASSERT_TRUE(image.Create(37, 21));
    EXPECT_EQ(image.Width, 37);
    EXPECT_EQ(image.Height, 21);
    EXPECT_EQ(::GetCurrentObject(image.MemoryDC, OBJ_BITMAP), image.Bitmap);
    DIBSECTION section{};
    ASSERT_EQ(::GetObjectW(image.Bitmap, sizeof(section), &section), int{sizeof(section)});
    EXPECT_EQ(section.dsBm.bmWidth, 37);
    EXPECT_EQ(section.dsBm.bmHeight, 21);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);

    // A pixel drawn through the DC is where the top-down rows say, blue first; the rest is
    // black.
    ::SetPixel(image.MemoryDC, 5, 3, RGB(10, 20, 30));
    const PixelRows rows = image.Rows();
    EXPECT_EQ(rows.Top, section.dsBm.bmBits);
    EXPECT_EQ(rows.Stride, 37 * 4);
    ASSERT_EQ(rows.Width, 37);
    ASSERT_EQ(rows.Height, 21);
    const uint8_t* pixel = rows.Top + 3 * rows.Stride + 5 * 4;
    EXPECT_EQ(pixel[0], 30);
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 10);
    EXPECT_EQ(rows.Top[0] | rows.Top[1] | rows.Top[2], 0);

    // A smaller picture keeps the bitmap's stride.
    image.UseTopLeft(10, 4);
    const PixelRows part = image.Rows();
    EXPECT_EQ(part.Top, rows.Top);
    EXPECT_EQ(part.Stride, rows.Stride);
    EXPECT_EQ(part.Width, 10);
    EXPECT_EQ(part.Height, 4);
    image.UseTopLeft(100, 100);
    EXPECT_EQ(image.Width, 37) << "never more than the bitmap";
    EXPECT_EQ(image.Height, 21);
}

TEST(CBMDCTest, SecondCreateReleasesTheFirstAndTheDestructorTheLast) {
    HBITMAP firstBitmap = nullptr;
    HDC firstDc = nullptr;
    HBITMAP secondBitmap = nullptr;
    HDC secondDc = nullptr;
    {
        CBMDC image;
        ASSERT_TRUE(image.Create(16, 8));
        firstBitmap = image.Bitmap;
        firstDc = image.MemoryDC;
        ASSERT_TRUE(image.Create(24, 12));
        secondBitmap = image.Bitmap;
        secondDc = image.MemoryDC;
        EXPECT_EQ(image.Width, 24);
        EXPECT_EQ(image.Height, 12);
        ASSERT_NE(secondBitmap, firstBitmap);
        ASSERT_NE(secondDc, firstDc);
        EXPECT_EQ(::GetObjectType(firstBitmap), 0u);
        EXPECT_EQ(::GetObjectType(firstDc), 0u);
        EXPECT_EQ(::GetObjectType(secondBitmap), static_cast<DWORD>(OBJ_BITMAP));
        EXPECT_EQ(::GetObjectType(secondDc), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(::GetObjectType(secondBitmap), 0u);
    EXPECT_EQ(::GetObjectType(secondDc), 0u);
}

TEST(CBMDCTest, FailedCreateLeavesNoImage) {
    CBMDC image;
    ASSERT_TRUE(image.Create(16, 16));
    HBITMAP previous = image.Bitmap;
    EXPECT_FALSE(image.Create(1 << 20, 1 << 20));
    EXPECT_EQ(image.Bitmap, nullptr);
    EXPECT_EQ(image.MemoryDC, nullptr);
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.Height, 0);
    EXPECT_EQ(::GetObjectType(previous), 0u);
}

}  // namespace
