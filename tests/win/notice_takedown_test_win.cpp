// The program's own balloon and its captures, on a real main frame with the shell's tray: a
// press while the balloon shows saves the screen without it, the balloon is taken down only
// when one may be up, and a notice that comes while a capture is made shows once it is copied.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "app/mirelo_app_win.h"
#include "settings/settings.h"
#include "framework/gdiplus_win.h"
#include "framework/unique_handle_win.h"
#include "tests/win/balloon_recorder_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/gdiplus_environment_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/solid_window_win.h"
#include "tests/win/test_images_win.h"
#include "tray/messages.h"

namespace {

using engine_test::ScratchFolder;
using frame_test::BalloonRecorder;
using frame_test::FrameThread;
using test_images::BgrPixels;

// The known picture under the balloon's place: a colour no balloon shows.
constexpr COLORREF UNDER_COLOUR = RGB(255, 0, 255);
// Wine shows a balloon 2 s after it is asked for; a slow machine may take longer.
constexpr DWORD BALLOON_SHOWN_TIMEOUT_MS = 20000;

// Polls, keeping this thread's windows painted, until the condition holds.
template <class Condition>
bool PumpUntil(Condition condition, DWORD giveUpMs = engine_test::GIVE_UP_MS) {
    return engine_test::WaitFor(
        [&] {
            test_windows::PumpMessages();
            return condition();
        },
        giveUpMs);
}

// The shell's balloon on the screen now, if any.
HWND ShownBalloon() {
    HWND found = nullptr;
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            wchar_t name[32] = {};
            ::GetClassNameW(window, name, 32);
            if (::IsWindowVisible(window) && lstrcmpW(name, TOOLTIPS_CLASSW) == 0 &&
                (::GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0) {
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// How many pixels of the rectangle, in screen coordinates, show the colour now.
int PixelsOfColour(const RECT& place, COLORREF colour) {
    HDC screen = ::GetDC(nullptr);
    int count = 0;
    for (int y = place.top; y < place.bottom; ++y) {
        for (int x = place.left; x < place.right; ++x) {
            count += ::GetPixel(screen, x, y) == colour;
        }
    }
    ::ReleaseDC(nullptr, screen);
    return count;
}

int Area(const RECT& r) {
    return (r.right - r.left) * (r.bottom - r.top);
}

// Holds every copy from the screen until it is let go, so that a test can act while a capture
// is being made; notes each copy that went through.
class CopyGate {
  public:
    CopyGate() {
        original_ = hook_.Original();
        instance_ = this;
    }
    CopyGate(const CopyGate&) = delete;
    CopyGate& operator=(const CopyGate&) = delete;
    ~CopyGate() {
        Open();
        instance_ = nullptr;
    }
    void Open() { ::SetEvent(open_.Get()); }
    int Waiting() const { return waiting_.load(); }
    int Copied() const { return copied_.load(); }

  private:
    static BOOL WINAPI Copy(HDC target, int x, int y, int width, int height, HDC source,
                            int sourceX, int sourceY, DWORD operation) {
        CopyGate* self = instance_;
        const bool fromScreen = source != nullptr && ::GetObjectType(source) == OBJ_DC;
        if (self != nullptr && fromScreen) {
            self->waiting_.fetch_add(1);
            ::WaitForSingleObject(self->open_.Get(), INFINITE);
        }
        const BOOL copied =
            original_(target, x, y, width, height, source, sourceX, sourceY, operation);
        if (self != nullptr && fromScreen) {
            self->copied_.fetch_add(1);
        }
        return copied;
    }

    static inline CopyGate* instance_ = nullptr;
    static inline decltype(__imp_BitBlt) original_ = nullptr;
    fw::UniqueKernelHandle open_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> waiting_{0};
    std::atomic<int> copied_{0};
    ImportHook<decltype(__imp_BitBlt)> hook_{__imp_BitBlt, &Copy};
};

class NoticeTakeDownTest : public frame_test::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_FALSE(scratch.Path().empty());
        CMireloApp& app = App();
        app.ShowBalloonOnSave = 0;
        app.SSFormat = FORMAT_PNG;
        app.BeepOnSuccess = 0;
        app.CopyToClipboard = 0;
        app.SaveDirectory = scratch.Path();
    }

    // The shot files in the save folder, the prefix's lock file left out.
    std::vector<std::wstring> Shots() const {
        std::vector<std::wstring> shots;
        for (const std::wstring& name : engine_test::NamesIn(scratch.Path())) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, L".png") == 0) {
                shots.push_back(name);
            }
        }
        return shots;
    }

    static bool Press(FrameThread& frame) { return frame.Call(WM_HOTKEY, HOTKEY_ID, 0); }

    static bool IsTakeDown(const BalloonRecorder::Balloon& balloon) {
        return balloon.message == NIM_MODIFY && balloon.text.empty();
    }

    ScratchFolder scratch;
};

}  // namespace

TEST_F(NoticeTakeDownTest, APressWhileTheProgramsBalloonShowsSavesTheScreenWithoutIt) {
    // A known picture over the whole screen, under the balloon, which the shell keeps on top.
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    test_windows::SolidWindow under(UNDER_COLOUR, RECT{left, top, left + width, top + height});
    ASSERT_TRUE(under.OnScreen());

    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.Call(WM_APP_NOTICE, NOTICE_IN_TRAY, 0));
    HWND balloon = nullptr;
    RECT place{};
    ASSERT_TRUE(PumpUntil(
        [&] {
            balloon = ShownBalloon();
            if (balloon == nullptr || !::GetWindowRect(balloon, &place)) {
                return false;
            }
            // On the screen over the known picture, not only a window that exists.
            return PixelsOfColour(place, UNDER_COLOUR) < Area(place) / 2;
        },
        BALLOON_SHOWN_TIMEOUT_MS))
        << "the balloon never showed";

    ASSERT_TRUE(Press(frame));
    ASSERT_TRUE(PumpUntil([&] { return Shots().size() == 1; })) << "no shot saved";
    ASSERT_TRUE(PumpUntil([&] { return frame.Frame()->RunningEncoders.load() == 0; }));
    EXPECT_EQ(ShownBalloon(), nullptr) << "the balloon is still up";

    const std::optional<BgrPixels> pixels = test_images::DecodePixels(
        scratch / Shots().front(), static_cast<UINT>(width), static_cast<UINT>(height));
    ASSERT_TRUE(pixels.has_value());
    // Where the known picture is under the balloon's place (the tray's own window may cover a
    // corner of it), the shot shows it.
    int ours = 0;
    int other = 0;
    for (int y = place.top; y < place.bottom; ++y) {
        for (int x = place.left; x < place.right; ++x) {
            if (::WindowFromPoint(POINT{x, y}) != under.Handle()) {
                continue;
            }
            ++ours;
            const unsigned char* bgr =
                pixels->data() + (static_cast<size_t>(y - top) * width + (x - left)) * 3;
            other += RGB(bgr[2], bgr[1], bgr[0]) != UNDER_COLOUR;
        }
    }
    EXPECT_GT(ours, Area(place) / 2) << "the known picture is hardly under the balloon";
    EXPECT_EQ(other, 0) << "pixels of the balloon in the shot, of " << ours;
}

TEST_F(NoticeTakeDownTest, ABalloonIsTakenDownOnlyWhenOneMayBeUpAndANoticeWaitsForTheCopy) {
    BalloonRecorder balloons;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    balloons.Take();

    // No balloon asked for: the press takes nothing down. A notice that comes while the
    // capture is made shows once it is copied.
    {
        CopyGate gate;
        ASSERT_TRUE(Press(frame));
        ASSERT_TRUE(engine_test::WaitFor([&] { return gate.Waiting() == 1; }));
        ASSERT_TRUE(frame.Call(WM_APP_NOTICE, NOTICE_IN_TRAY, 0));
        EXPECT_TRUE(balloons.Take().empty()) << "a balloon while the capture was made";
        gate.Open();
        ASSERT_TRUE(engine_test::WaitFor([&] { return gate.Copied() == 1; }));
    }
    std::vector<BalloonRecorder::Balloon> shown;
    ASSERT_TRUE(engine_test::WaitFor([&] {
        for (BalloonRecorder::Balloon& b : balloons.Take()) {
            shown.push_back(std::move(b));
        }
        return !shown.empty();
    }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Mireloはタスクトレイにいます。");
    ASSERT_TRUE(engine_test::WaitFor([&] { return Shots().size() == 1; }));

    // That notice may be on the screen now: the next press takes it down first.
    ASSERT_TRUE(Press(frame));
    ASSERT_TRUE(engine_test::WaitFor([&] { return Shots().size() == 2; }));
    shown = balloons.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(IsTakeDown(shown[0]));
    EXPECT_EQ(shown[0].flags, static_cast<UINT>(NIF_INFO));

    // Taken down, it is gone: a press after it has nothing to take down.
    ASSERT_TRUE(Press(frame));
    ASSERT_TRUE(engine_test::WaitFor([&] { return Shots().size() == 3; }));
    EXPECT_TRUE(balloons.Take().empty());
    ASSERT_TRUE(engine_test::WaitFor([&] { return frame.Frame()->RunningEncoders.load() == 0; }));
}
