// The frame's private messages as another program on the desktop may post them: the frame's
// class name is public, so any value can come in wParam and lParam. A real main frame on a
// thread of its own, with a series whose newest shot waits for its end, takes each forged
// message and changes nothing: no balloon, no flash, no overlay, no shot, no clipboard, no
// number; and afterwards the series, a single shot and a failed save all go as they should. The
// saved shots that jobs leave while the frame ends are freed with it.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/encode_job_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "capture/saved_shot_win.h"
#include "capture/shot_series_win.h"
#include "framework/gdiplus_win.h"
#include "overlay/region_choice_win.h"
#include "tests/win/balloon_recorder_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/file_time_gate_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/gdiplus_session_win.h"
#include "tests/win/test_app_win.h"
#include "tests/win/test_images_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

using engine_test::GIVE_UP_MS;
using engine_test::HandJob;
using engine_test::PathExists;
using engine_test::ScratchFolder;
using engine_test::WaitFor;
using frame_test::BalloonRecorder;
using frame_test::FrameTest;
using frame_test::FrameThread;
using namespace test_images;

constexpr wchar_t IN_TRAY_TEXT[] = L"Mireloはタスクトレイにいます。";
constexpr wchar_t SAVE_FAILED_TEXT[] =
    L"画像ファイルに保存できません。セーブフォルダーの設定を確認してください。";
constexpr uint32_t SERIES = 41;
constexpr LPARAM WILD_POINTER = 0x1234;
constexpr LPARAM OTHER_WILD_POINTER = 0x4321;
// A value whose low 32 bits are a real series number or notice code.
constexpr WPARAM HIGH_BIT = WPARAM{1} << 32;

UINT PngFormat() {
    return ::RegisterClipboardFormatW(L"PNG");
}

// The bytes of the "PNG" format on the clipboard; nothing when it holds none or is held open.
std::optional<std::vector<uint8_t>> ClipboardPng() {
    if (!::OpenClipboard(nullptr)) {
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes;
    HANDLE block = ::GetClipboardData(PngFormat());
    const void* data = block != nullptr ? ::GlobalLock(block) : nullptr;
    if (data != nullptr) {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes.emplace(first, first + ::GlobalSize(block));
        ::GlobalUnlock(block);
    }
    ::CloseClipboard();
    return bytes;
}

// Whether the clipboard comes to hold the file's bytes as its PNG.
bool ClipboardComesToHold(const std::wstring& path) {
    return WaitFor([&] {
        const std::optional<std::vector<uint8_t>> png = ClipboardPng();
        return png.has_value() && PathExists(path) && *png == ReadBytes(path);
    });
}

// What an open overlay has done when the forged report comes.
enum class Overlay {
    None,         // no overlay is open
    Open,         // one is open and nothing is chosen yet
    ChosenShoot,  // it closed with a chosen region, in shoot mode; its own report is to come
};

struct Forged {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Overlay overlay;
};

const Forged FORGED[] = {
    {"saved, zero", WM_SHOT_SAVED, 0, 0, Overlay::None},
    {"saved, small number", WM_SHOT_SAVED, 0, 1, Overlay::None},
    {"saved, wild pointer", WM_SHOT_SAVED, 0, WILD_POINTER, Overlay::None},
    {"saved, both", WM_SHOT_SAVED, 1, OTHER_WILD_POINTER, Overlay::None},
    {"region, zero, no overlay", WM_REGION_CHOSEN, 0, 0, Overlay::None},
    {"region, shoot, no overlay", WM_REGION_CHOSEN, COVER_MODE_SHOOT, OTHER_WILD_POINTER,
     Overlay::None},
    {"region, preset, wild pointer, no overlay", WM_REGION_CHOSEN, COVER_MODE_SET_PRESET,
     WILD_POINTER, Overlay::None},
    {"region, shoot, overlay still open", WM_REGION_CHOSEN, COVER_MODE_SHOOT, 0, Overlay::Open},
    {"region, preset, overlay still open", WM_REGION_CHOSEN, COVER_MODE_SET_PRESET,
     OTHER_WILD_POINTER, Overlay::Open},
    {"region, another mode than the closed overlay's", WM_REGION_CHOSEN, COVER_MODE_SET_PRESET, 0,
     Overlay::ChosenShoot},
    {"region, a mode of none", WM_REGION_CHOSEN, 7, 0, Overlay::ChosenShoot},
    {"region, the mode with a high bit", WM_REGION_CHOSEN, HIGH_BIT | COVER_MODE_SHOOT, 0,
     Overlay::ChosenShoot},
    {"series, zero", WM_SERIES_ENDED, 0, 0, Overlay::None},
    {"series, of no series", WM_SERIES_ENDED, SERIES + 1, WILD_POINTER, Overlay::None},
    {"series, the running one's with a high bit", WM_SERIES_ENDED, HIGH_BIT | SERIES, 0,
     Overlay::None},
    {"notice, zero", WM_APP_NOTICE, 0, 0, Overlay::None},
    {"notice, the unused code", WM_APP_NOTICE, 5, 0, Overlay::None},
    {"notice, of no notice", WM_APP_NOTICE, 99, WILD_POINTER, Overlay::None},
    {"notice, save failed with a high bit", WM_APP_NOTICE, HIGH_BIT | NOTICE_SAVE_FAILED, 0,
     Overlay::None},
};

class FrameMessagesTest : public FrameTest {
  protected:
    static constexpr int ENCODER_THREADS = 3;

    FrameMessagesTest() : FrameTest(ENCODER_THREADS) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        ASSERT_TRUE(gdiplus.Started());
        CMireloApp& app = App();
        // Only the shots that the test tickets go to the clipboard: a region shot would be newer
        // than the series' shot and keep it off.
        app.CopyToClipboard = 0;
        app.SSFormat = FORMAT_PNG;
        app.SSRect = PRESET;
        ASSERT_FALSE(scratch.Path().empty());
        app.SaveDirectory = scratch.Path();
    }

    // A PNG job as a producer hands it on, with a unit of the encoder semaphore.
    static void Hand(CMainFrame& frame, const std::wstring& path,
                     std::optional<SavedShotTicket> ticket) {
        HandJob(frame,
                {.Path = path,
                 .Image = NoiseImage(24, 16, static_cast<uint32_t>(path.size())),
                 .Format = FORMAT_PNG,
                 .Ticket = std::move(ticket)},
                GIVE_UP_MS);
    }

    // Waits until the frame has handled everything posted to it so far and every job has
    // ended; returns the texts of the balloons shown meanwhile, the marker's left out.
    static std::vector<std::wstring> Settle(FrameThread& frame, BalloonRecorder& balloons) {
        std::vector<std::wstring> shown;
        EXPECT_TRUE(WaitFor([&] { return frame.Frame()->RunningEncoders.load() == 0; }));
        // Posted after the rest, so handled after it.
        EXPECT_TRUE(::PostMessageW(frame.Window(), WM_APP_NOTICE, NOTICE_IN_TRAY, 0));
        bool marked = false;
        EXPECT_TRUE(WaitFor([&] {
            for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
                if (balloon.text == IN_TRAY_TEXT) {
                    marked = true;
                } else if (!balloon.text.empty()) {
                    shown.push_back(balloon.text);
                }
            }
            return marked;
        }));
        return shown;
    }

    static constexpr Rect PRESET{5, 6, 70, 80};
    GdiplusSession gdiplus;
    ScratchFolder scratch;
};

}  // namespace

TEST_F(FrameMessagesTest, AForgedMessageChangesNothingAndTheNextShotsStillGo) {
    for (const Forged& c : FORGED) {
        SCOPED_TRACE(c.name);
        App().SSRect = PRESET;  // as a case before may have left it
        App().ScreenShotRange = RANGE_DESKTOP;
        BalloonRecorder balloons;  // outlives the frame, which uses it to the end
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        CMainFrame& mainFrame = *frame.Frame();
        ASSERT_TRUE(mainFrame.PrepareSaveFolder());

        // A series whose one saved shot waits for the series' end to go on the clipboard.
        auto series = std::make_shared<ShotSeries>(frame.Window(), SERIES, true, false);
        const std::wstring seriesPath =
            scratch / (std::wstring(L"series-") + std::to_wstring(&c - FORGED) + L".png");
        Hand(mainFrame, seriesPath, SavedShotTicketFor(mainFrame, series, 0, 0));
        // An overlay as the frame opens it, with what it has done so far.
        std::shared_ptr<RegionChoiceSlot> slot;
        if (c.overlay != Overlay::None) {
            slot = std::make_shared<RegionChoiceSlot>(COVER_MODE_SHOOT);
            mainFrame.OpenCoverSlot = slot;
            mainFrame.CoverWindowOpen = 1;
        }
        if (c.overlay == Overlay::ChosenShoot) {
            RegionChoice choice;
            choice.Chosen = 1;
            choice.Image = NoiseImage(40, 30);
            choice.ScreenRect = Rect{1, 2, 21, 12};
            choice.ImageRect = Rect{1, 2, 21, 12};
            slot->Put(choice);
        }
        EXPECT_TRUE(Settle(frame, balloons).empty());
        ASSERT_TRUE(frame.Call(WM_NULL, 0, 0));
        // The flash of the series' shot has ended before the forged message comes.
        ASSERT_TRUE(
            WaitFor([&] { return frame.Call(WM_NULL, 0, 0) && mainFrame.SavedIconShown == 0; }));
        const DWORD clipboard = ::GetClipboardSequenceNumber();
        const int32_t sequence = mainFrame.ShotSequence.load();
        const int liveShots = SavedShotCount::Live();
        const std::vector<std::wstring> files = engine_test::NamesIn(scratch.Path());

        ASSERT_TRUE(::PostMessageW(frame.Window(), c.message, c.wParam, c.lParam));
        EXPECT_TRUE(Settle(frame, balloons).empty()) << "a balloon rose";
        ASSERT_TRUE(frame.Call(WM_NULL, 0, 0)) << "the frame stopped answering";
        EXPECT_EQ(mainFrame.SavedIconShown, 0) << "the icon flashed";
        EXPECT_EQ(mainFrame.CoverWindowOpen, c.overlay == Overlay::None ? 0 : 1);
        EXPECT_EQ(mainFrame.OpenCoverSlot, slot) << "the overlay was given up";
        EXPECT_EQ(mainFrame.ShotSequence.load(), sequence) << "a number was taken";
        EXPECT_EQ(mainFrame.RunningEncoders.load(), 0) << "a shot was started";
        EXPECT_EQ(engine_test::NamesIn(scratch.Path()), files);
        EXPECT_EQ(::GetClipboardSequenceNumber(), clipboard) << "the clipboard changed";
        EXPECT_EQ(SavedShotCount::Live(), liveShots);
        EXPECT_EQ(App().SSRect, PRESET);
        EXPECT_EQ(App().ScreenShotRange, RANGE_DESKTOP);

        // The overlay's own report still counts, then the series' end, a single shot and a
        // failed save.
        if (c.overlay == Overlay::ChosenShoot) {
            ASSERT_TRUE(frame.Call(WM_REGION_CHOSEN, COVER_MODE_SHOOT, 0));
            EXPECT_EQ(mainFrame.CoverWindowOpen, 0);
            EXPECT_EQ(mainFrame.ShotSequence.load(), sequence + 1) << "the region's shot";
            Settle(frame, balloons);
        }
        mainFrame.OpenCoverSlot.reset();
        mainFrame.CoverWindowOpen = 0;
        series.reset();
        EXPECT_TRUE(ClipboardComesToHold(seriesPath)) << "the series' shot";
        const std::wstring singlePath =
            scratch / (std::wstring(L"single-") + std::to_wstring(&c - FORGED) + L".png");
        Hand(mainFrame, singlePath, SavedShotTicketFor(mainFrame, nullptr, 1, 0));
        EXPECT_TRUE(ClipboardComesToHold(singlePath)) << "the next single shot";
        Hand(mainFrame, scratch / L"gone\\shot.png", std::nullopt);
        const std::vector<std::wstring> shown = Settle(frame, balloons);
        EXPECT_NE(std::find(shown.begin(), shown.end(), SAVE_FAILED_TEXT), shown.end())
            << "the next failure showed no notice";
    }
}

TEST_F(FrameMessagesTest, SavedShotsLeftInTheQueueGoWithTheFrame) {
    const int before = SavedShotCount::Live();
    {
        BalloonRecorder balloons;
        FileTimeGate gate;  // holds each job with its file written, before its name
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        CMainFrame& mainFrame = *frame.Frame();
        // Shots whose look message was lost: nothing takes them before the frame ends.
        mainFrame.SavedShotQueue.Push(std::unique_ptr<SavedShot>(new SavedShot{}));
        mainFrame.SavedShotQueue.Push(std::unique_ptr<SavedShot>(new SavedShot{}));
        // And jobs that end while the frame waits for them on its way out.
        Hand(mainFrame, scratch / L"a.png", SavedShotTicketFor(mainFrame, nullptr, 1, 0));
        Hand(mainFrame, scratch / L"b.png", SavedShotTicketFor(mainFrame, nullptr, 1, 0));
        ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 2; }));
        EXPECT_EQ(SavedShotCount::Live(), before + 4) << "two queued, two being written";
        ASSERT_TRUE(::PostMessageW(frame.Window(), WM_CLOSE, 0, 0));
        ASSERT_TRUE(WaitFor([&] {
            return ::WaitForSingleObject(mainFrame.QuitEvent.Get(), 0) == WAIT_OBJECT_0;
        })) << "the frame never began to end";
        gate.Open();
        ASSERT_TRUE(frame.WaitUntilEnded());
        EXPECT_TRUE(PathExists(scratch / L"a.png"));
        EXPECT_TRUE(PathExists(scratch / L"b.png"));
    }
    EXPECT_EQ(SavedShotCount::Live(), before);
}
