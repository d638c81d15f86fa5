// Captures whose copy from the screen is refused, as Windows refuses it while the secure desktop
// is up or the session is locked: a hook stands for that screen. Nothing of such a capture is
// written, least of all the kept target's last picture; the user hears of it as of a failed
// save, and the next copy that the screen allows is saved. The frozen desktop of the region
// overlay is held to the same (the region cut from it: region_chosen_test_win.cpp).

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mirelo_app_win.h"
#include "settings/settings.h"
#include "capture/bmdc_win.h"
#include "capture/capture_worker_win.h"
#include "encode/image_encoding_win.h"
#include "framework/gdiplus_win.h"
#include "framework/unique_handle_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "overlay/region_choice_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/gdiplus_environment_win.h"
#include "tests/win/copy_refusal_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/solid_window_win.h"
#include "tests/win/test_images_win.h"
#include "tray/messages.h"

namespace {

using namespace engine_test;
using test_images::BgrPixels;

constexpr wchar_t COVER_CLASS[] = L"MireloDesktopCover";
constexpr COLORREF PATTERN_COLOUR = RGB(255, 0, 255);
// What the kept target held before: a colour nothing on this screen shows.
constexpr COLORREF SOIL_COLOUR = RGB(0x5A, 0xA5, 0x3C);
constexpr RECT PATTERN_PLACE{200, 150, 360, 270};

// Shows every monitor of the session as two, its left half and its right half, so that the one
// screen under Wine is copied in two pieces, as a desktop of two monitors is.
class TwoMonitorsOfOne {
  public:
    TwoMonitorsOfOne() { original_ = hook_.Original(); }
    TwoMonitorsOfOne(const TwoMonitorsOfOne&) = delete;
    TwoMonitorsOfOne& operator=(const TwoMonitorsOfOne&) = delete;

  private:
    struct Visit {
        MONITORENUMPROC proc;
        LPARAM data;
    };

    static BOOL CALLBACK Split(HMONITOR monitor, HDC dc, LPRECT piece, LPARAM parameter) {
        const auto* visit = reinterpret_cast<const Visit*>(parameter);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ::GetMonitorInfoW(monitor, &info);
        const RECT whole = info.rcMonitor;
        const LONG middle = (whole.left + whole.right) / 2;
        const RECT halves[] = {{whole.left, whole.top, middle, whole.bottom},
                               {middle, whole.top, whole.right, whole.bottom}};
        for (const RECT& half : halves) {
            RECT part{};
            if (::IntersectRect(&part, &half, piece) &&
                !visit->proc(monitor, dc, &part, visit->data)) {
                return FALSE;
            }
        }
        return TRUE;
    }

    static BOOL WINAPI Enumerate(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
        Visit visit{proc, data};
        return original_(dc, clip, Split, reinterpret_cast<LPARAM>(&visit));
    }

    static inline decltype(__imp_EnumDisplayMonitors) original_ = nullptr;
    ImportHook<decltype(__imp_EnumDisplayMonitors)> hook_{__imp_EnumDisplayMonitors, &Enumerate};
};

bool IsColour(const unsigned char* bgr, COLORREF colour) {
    return bgr[0] == GetBValue(colour) && bgr[1] == GetGValue(colour) &&
           bgr[2] == GetRValue(colour);
}

class RefusedCopyTest : public EngineTest {
  protected:
    RefusedCopyTest() : EngineTest(1) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EngineTest::SetUp());
        {
            // Single shots of the whole screen, as PNG files that the test decodes.
            CMireloApp& app = App();
            fw::ScopeLock lock(app.SettingsLock);
            app.ScreenShotRange = RANGE_DESKTOP;
            app.SSFormat = FORMAT_PNG;
        }
        frame->PngEncoderClsid = FindImageEncoder(L"image/png");
        ASSERT_TRUE(frame->PrepareSaveFolder());
        StartCaptureWorker(*frame);
        ASSERT_EQ(frame->CaptureThreadEnded.load(), 0) << "the worker did not start";
        ASSERT_TRUE(pattern.OnScreen());
    }

    void TearDown() override {
        ::SetEvent(frame->QuitEvent.Get());
        EXPECT_TRUE(WaitFor([this] { return frame->CaptureThreadEnded.load() != 0; }));
        EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        EngineTest::TearDown();
    }

    // The worker's one kept target now holds another picture, everywhere.
    void SoilTheKeptTarget() {
        ImagePtr target = frame->CaptureTargets.Take(::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                                     ::GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                                     frame->QuitEvent.Get());
        ASSERT_TRUE(target && target->MemoryDC != nullptr);
        const RECT all{0, 0, 1 << 14, 1 << 14};
        const fw::UniqueBrush brush(::CreateSolidBrush(SOIL_COLOUR));
        ::FillRect(target->MemoryDC, &all, brush.Get());
        ::GdiFlush();
    }

    // Asks the worker for one shot of the desktop, the next of the running series if there is
    // one, and returns what it posted, once it is done with it.
    std::vector<Posted> Shoot(bool ofSeries = false) {
        if (ofSeries) {
            frame->Requests.RequestForSeries();
        } else {
            frame->Requests.Request(RANGE_DESKTOP);
        }
        std::vector<Posted> posted;
        EXPECT_TRUE(WaitFor([&] {
            for (const Posted& p : TakePosted(frame->Handle())) {
                posted.push_back(p);
            }
            return !posted.empty() && frame->RunningEncoders.load() == 0 &&
                   frame->CaptureTargets.InUse() == 0;
        }));
        for (const Posted& p : TakePosted(frame->Handle())) {
            posted.push_back(p);
        }
        return posted;
    }

    // The shot files in the folder, temporary ones included: all but the prefix's lock file.
    std::vector<std::wstring> ShotNames() const {
        std::vector<std::wstring> names = NamesIn(scratch.Path());
        const std::wstring lock = frame->FilePrefix + L".tmp";
        names.erase(std::remove(names.begin(), names.end(), lock), names.end());
        return names;
    }

    test_windows::SolidWindow pattern{PATTERN_COLOUR, PATTERN_PLACE,
                                      WS_EX_TOPMOST | WS_EX_TOOLWINDOW};
};

}  // namespace

TEST_F(RefusedCopyTest, ARefusedCopyWritesNothingTellsOfItAndTheNextWholeCopySaves) {
    const int screenWidth = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int middle = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + screenWidth / 2;
    struct Case {
        const char* name;
        bool twoMonitors;
        int refusedFrom;  // the left edge of the refused part of the screen
    };
    const Case cases[] = {
        {"the whole screen refused", false, INT_MIN},
        {"one monitor of two refused", true, middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SoilTheKeptTarget());
        const int32_t numbered = frame->ShotSequence.load();
        {
            std::optional<TwoMonitorsOfOne> split;
            if (c.twoMonitors) {
                split.emplace();
            }
            CopyRefusal refusal(c.refusedFrom);
            const std::vector<Posted> posted = Shoot();
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_APP_NOTICE));
            EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED));
            EXPECT_EQ(refusal.Refused(), 1) << "one piece refused";
        }
        EXPECT_TRUE(ShotNames().empty()) << "a file was written";
        EXPECT_EQ(frame->ShotSequence.load(), numbered) << "a failed capture takes no number";

        // The screen allows the copy again: the next shot is saved, and shows it.
        const std::vector<Posted> posted = Shoot();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_SHOT_SAVED));
        frame->SavedShotQueue.Take();
        const std::wstring name = frame->FilePrefix + EightDigits(numbered + 1) + L".png";
        ASSERT_EQ(ShotNames(), std::vector<std::wstring>{name});
        const std::optional<BgrPixels> pixels = test_images::DecodePixels(
            scratch / name, static_cast<UINT>(screenWidth), static_cast<UINT>(screenHeight));
        ASSERT_TRUE(pixels.has_value());
        size_t soiled = 0;
        for (size_t i = 0; i + 2 < pixels->size(); i += 3) {
            soiled += IsColour(pixels->data() + i, SOIL_COLOUR);
        }
        EXPECT_EQ(soiled, 0u) << "pixels of the target's last picture";
        const int x =
            (PATTERN_PLACE.left + PATTERN_PLACE.right) / 2 - ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y =
            (PATTERN_PLACE.top + PATTERN_PLACE.bottom) / 2 - ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        EXPECT_TRUE(IsColour(pixels->data() + (static_cast<size_t>(y) * screenWidth + x) * 3,
                             PATTERN_COLOUR))
            << "the screen is not in the shot";
        ::DeleteFileW((scratch / name).c_str());
    }
}

TEST_F(RefusedCopyTest, AHeldSeriesGoesOnAndSavesTheShotsThatCopyWhole) {
    ASSERT_NO_FATAL_FAILURE(SoilTheKeptTarget());
    frame->Requests.BeginSeries(std::make_shared<ShotSeries>(frame->Handle(), 3, false, false),
                                RANGE_DESKTOP);
    std::vector<Posted> posted;
    {
        CopyRefusal refusal;
        posted = Shoot(true);
    }
    std::vector<Posted> after = Shoot(true);
    frame->Requests.EndSeries();
    posted.insert(posted.end(), after.begin(), after.end());
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_APP_NOTICE));
    EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_SHOT_SAVED));
    frame->SavedShotQueue.Take();
    EXPECT_EQ(ShotNames().size(), 1u);
}

namespace {

// The overlay's owner, whose queue shows what the overlay posts to it.
class RefusedFreezeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(frame.CreateWindowOnly()); }

    TestFrame frame;
};

}  // namespace

TEST_F(RefusedFreezeTest, AFrozenDesktopThatCannotBeCopiedOpensNoOverlayAndAShotSaysSo) {
    const struct {
        int32_t mode;
        bool notice;  // choosing the preset saves nothing: no save-failed notice for it
    } cases[] = {{COVER_MODE_SHOOT, true}, {COVER_MODE_SET_PRESET, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        CopyRefusal refusal;
        auto slot = std::make_shared<RegionChoiceSlot>(c.mode);
        CDesktopCoverWnd cover(frame.Handle());
        EXPECT_FALSE(cover.Open(slot, Rect{10, 10, 100, 100}));
        EXPECT_FALSE(cover.IsOpen());
        EXPECT_GE(refusal.Refused(), 1);
        EXPECT_EQ(::FindWindowW(COVER_CLASS, nullptr), nullptr);
        const std::vector<Posted> posted = TakePosted(frame.Handle());
        if (c.notice) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_APP_NOTICE));
            EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED));
        } else {
            EXPECT_TRUE(posted.empty());
        }
    }
}
