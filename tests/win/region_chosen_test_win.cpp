// The region overlay's report and what the main frame makes of it: a real overlay window driven
// with posted keys and mouse messages, reporting to a window that records the RegionChoice; and
// a real main frame receiving WM_REGION_CHOSEN.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>

#include "framework/window_win.h"
#include "geometry/rect_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "overlay/region_choice_win.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "tests/win/copy_refusal_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/gdiplus_session_win.h"
#include "tests/win/test_app_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

namespace names = settings_names;

// The tests get the overlay's handle by looking this class name up, so it must equal the name the
// overlay registers.
constexpr wchar_t COVER_CLASS[] = L"MireloDesktopCover";
constexpr wchar_t RECORDER_CLASS[] = L"MireloChoiceRecorder";
constexpr wchar_t OTHER_CLASS[] = L"MireloFocusThief";
// With a pause of 10 ms after each unfinished round, 500 rounds let a wait run for at least about
// 5 seconds before it fails.
constexpr int PUMP_ROUNDS = 500;
constexpr DWORD PUMP_PAUSE_MS = 10;

// Empties the queue of this thread without blocking. The null window handle takes messages for
// every window of the thread, so the overlay, the recorder and the focus thief are all served by
// one call.
void PumpMessages() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Pumps in rounds until the condition holds or the rounds are used up. The condition is asked
// before and after each pump, several times in all, so it must have no side effects. A timeout
// shows only as a false result, which the caller has to check.
template <class Done>
bool PumpUntil(Done done) {
    for (int round = 0; round < PUMP_ROUNDS && !done(); ++round) {
        PumpMessages();
        if (!done()) {
            ::Sleep(PUMP_PAUSE_MS);
        }
    }
    // Asked once more, so a condition that came true in the very last round still counts as
    // success.
    return done();
}

// Lets the queue run dry a few times, so that what was posted has certainly been handled.
void PumpQuietly() {
    // Ten rounds with 10 ms between them give about 100 ms, enough for a handler to post a further
    // message and have that one handled too. The tests rely on this to catch a second report that
    // should not come.
    for (int round = 0; round < 10; ++round) {
        PumpMessages();
        ::Sleep(PUMP_PAUSE_MS);
    }
}

// Joins the two halves into one number so that file times can be compared. The cast comes before
// the shift because shifting a 32-bit value by 32 bits is undefined.
uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The overlay's owner: keeps a copy of every report it gets.
class ChoiceRecorder : public fw::Window {
  public:
    // HWND_MESSAGE makes this a message-only window: it receives what is posted to it but is never
    // visible and cannot take the focus from the overlay under test.
    bool Create() {
        RegisterWindowClass(RECORDER_CLASS, 0, nullptr, nullptr, nullptr);
        return CreateEx(0, RECORDER_CLASS, L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    }
    // The window is destroyed here, while the object is still a ChoiceRecorder, so the last
    // messages that DestroyWindow sends still reach the override of HandleMessage.
    ~ChoiceRecorder() override {
        if (Handle() != nullptr) {
            ::DestroyWindow(Handle());
        }
    }

    // The same slot object the overlay holds. The message carries only the mode, so without this
    // pointer the recorder could count a report but not read the choice.
    std::shared_ptr<RegionChoiceSlot> Slot;  // the open overlay's
    // Counts messages, not choices. A test that opens several overlays must set it back to 0, or
    // WaitForReport returns at once because of the earlier report.
    int Reports = 0;
    WPARAM Mode = 0;
    // Starts at -1 so that the 0 a test expects can only come from a received message. Chosen
    // starts at -1 for the same reason: 0 means cancelled, 1 chosen, and -1 that no choice was
    // taken.
    LPARAM LParam = -1;
    int32_t Chosen = -1;
    ImagePtr Image;
    Rect ScreenRect;
    Rect ImageRect;
    FILETIME CaptureTime{};

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_REGION_CHOSEN) {
            ++Reports;
            Mode = wParam;
            LParam = lParam;
            // Take is called while the message is handled, and the fields are copied out, so the
            // test can look at them after the overlay is gone.
            const std::optional<RegionChoice> choice = Slot ? Slot->Take() : std::nullopt;
            // With no slot or nothing in it, the report and its mode stay counted but the other
            // fields keep their old values; Chosen still at -1 then makes the test fail.
            if (!choice) {
                return 0;
            }
            Chosen = choice->Chosen;
            Image = choice->Image;
            ScreenRect = choice->ScreenRect;
            ImageRect = choice->ImageRect;
            CaptureTime = choice->CaptureTime;
            return 0;
        }
        return Default(message, wParam, lParam);
    }
};

// Packs a point as mouse messages carry it, x in the low word and y in the high word, in client
// coordinates of the window that gets the message.
LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus.Started());
        ASSERT_TRUE(recorder.Create());
        virtualOrigin =
            Point{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN)};
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT leaves its overlay open. The next test would find
        // that window by its class name and take it for its own, so it is removed here.
        HWND leftOver = ::FindWindowW(COVER_CLASS, nullptr);
        if (leftOver != nullptr) {
            ::DestroyWindow(leftOver);
        }
        recorder.Image.reset();
    }

    // Opens an overlay and lets its first messages (creation, paint) run.
    HWND OpenOverlay(int32_t mode, const Rect& initial) {
        ::GetSystemTimeAsFileTime(&beforeOpen);
        // Each overlay gets a new slot, so a choice left over from an earlier one cannot be read
        // as this one's.
        recorder.Slot = std::make_shared<RegionChoiceSlot>(mode);
        auto* overlay = new CDesktopCoverWnd(recorder.Handle(), recorder.Slot, initial);
        const bool opened = overlay->Open();
        ::GetSystemTimeAsFileTime(&afterOpen);
        // Only an EXPECT, because the fatal ASSERT macros cannot be used in a function that
        // returns a value. Callers check the returned handle, which is null if no overlay window
        // exists.
        EXPECT_TRUE(opened);
        PumpQuietly();
        return ::FindWindowW(COVER_CLASS, nullptr);
    }

    bool WaitForReport() {
        return PumpUntil([this] { return recorder.Reports > 0; });
    }

    // Declared first, therefore destroyed last: the session outlives the recorder and any picture
    // it still holds.
    GdiplusSession gdiplus;
    ChoiceRecorder recorder;
    Point virtualOrigin;
    // The two times enclose the opening of the overlay; the capture time it reports must lie
    // between them, the ends included because the system clock may not advance in between.
    FILETIME beforeOpen{};
    FILETIME afterOpen{};
};

TEST_F(OverlayTest, EnterOnThePresetReportsItAsChosen) {
    const Rect preset{40, 30, 240, 130};
    HWND overlay = OpenOverlay(COVER_MODE_SET_PRESET, preset);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(::IsWindowVisible(overlay));
    EXPECT_EQ(recorder.Reports, 0);

    ::PostMessageW(overlay, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitForReport());
    // The wait ends with the first report, so the queue is pumped on to let a second one show
    // itself before the count is checked.
    PumpQuietly();

    EXPECT_EQ(recorder.Reports, 1) << "one report per window";
    EXPECT_EQ(recorder.Mode, static_cast<WPARAM>(COVER_MODE_SET_PRESET));
    EXPECT_EQ(recorder.LParam, 0) << "the choice is in the slot, not in the message";
    EXPECT_EQ(recorder.Chosen, 1);
    EXPECT_EQ(recorder.ScreenRect, preset);
    // The image rectangle counts from the top left corner of the virtual screen. With an origin of
    // (-1920, 0), the preset's left edge 40 would be 1960 in the picture; with an origin of (0, 0)
    // both rectangles are equal.
    EXPECT_EQ(recorder.ImageRect, Offset(preset, -virtualOrigin.x, -virtualOrigin.y));
    ASSERT_TRUE(recorder.Image);
    // The picture handed over is the whole virtual screen, not the chosen part; cutting is left to
    // the receiver, which is why ImageRect goes with it.
    EXPECT_EQ(recorder.Image->Width, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(recorder.Image->Height, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_GE(Ticks(recorder.CaptureTime), Ticks(beforeOpen));
    EXPECT_LE(Ticks(recorder.CaptureTime), Ticks(afterOpen));
    EXPECT_FALSE(::IsWindow(overlay));
}

// A cancelled overlay still reports exactly once, since the owner has to learn that it closed. The
// initial rectangle is not empty here, so the empty fields show that a selection on screen is not
// passed on.
TEST_F(OverlayTest, EscapeReportsNothingButTheMode) {
    HWND overlay = OpenOverlay(COVER_MODE_SHOOT, Rect{10, 10, 300, 300});
    ASSERT_NE(overlay, nullptr);
    ::PostMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitForReport());
    PumpQuietly();

    EXPECT_EQ(recorder.Reports, 1);
    EXPECT_EQ(recorder.Mode, static_cast<WPARAM>(COVER_MODE_SHOOT));
    EXPECT_EQ(recorder.Chosen, 0);
    EXPECT_FALSE(recorder.Image);
    EXPECT_EQ(recorder.ScreenRect, Rect{});
    EXPECT_EQ(recorder.ImageRect, Rect{});
    EXPECT_EQ(Ticks(recorder.CaptureTime), 0u);
    EXPECT_FALSE(::IsWindow(overlay));
}

// Enter is ignored as long as the selection is empty, both at the start and after a press and
// release on the same point. The closing Escape proves that the overlay still reacts after the
// ignored keys.
TEST_F(OverlayTest, EnterWithoutSelectionKeepsTheOverlayOpen) {
    HWND overlay = OpenOverlay(COVER_MODE_SHOOT, Rect{});
    ASSERT_NE(overlay, nullptr);
    ::PostMessageW(overlay, WM_KEYDOWN, VK_RETURN, 0);
    PumpQuietly();
    EXPECT_EQ(recorder.Reports, 0);
    EXPECT_TRUE(::IsWindow(overlay));
    EXPECT_TRUE(::IsWindowVisible(overlay));

    // A click alone selects nothing either.
    ::PostMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, At(70, 80));
    ::PostMessageW(overlay, WM_LBUTTONUP, 0, At(70, 80));
    ::PostMessageW(overlay, WM_KEYDOWN, VK_RETURN, 0);
    PumpQuietly();
    EXPECT_EQ(recorder.Reports, 0);
    EXPECT_TRUE(::IsWindow(overlay));

    ::PostMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(recorder.Chosen, 0);
}

// Both keys are in the queue before either is handled, so Escape may still reach an overlay that
// is already closing. The first key decides, and the second neither overwrites the choice nor adds
// a report.
TEST_F(OverlayTest, EnterThenEscapeStaysChosen) {
    const Rect preset{5, 6, 50, 60};
    HWND overlay = OpenOverlay(COVER_MODE_SET_PRESET, preset);
    ASSERT_NE(overlay, nullptr);
    ::PostMessageW(overlay, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitForReport());
    PumpQuietly();
    EXPECT_EQ(recorder.Reports, 1);
    EXPECT_EQ(recorder.Chosen, 1);
    EXPECT_EQ(recorder.ScreenRect, preset);
}

TEST_F(OverlayTest, MouseDragsMakeAndResizeTheSelection) {
    struct Step {
        UINT message;
        int x;
        int y;
    };
    // The start rectangle is shifted by the virtual origin before use, while the steps and the
    // expected result stay in client coordinates, so the table holds for any monitor layout.
    struct Case {
        Rect initial;  // virtual-screen coordinates
        Step steps[4];
        Rect expected;  // client coordinates
        const char* why;
    };
    // In the second case the press at x 201 is beside the edge at 200, yet the edge ends at 260,
    // where the pointer is, not at 259; the move to y 170 changes nothing, as only the right edge
    // was grabbed. In the third, the corner stops at 198, which is 200 less 2, so the selection
    // never turns inside out.
    const Case cases[] = {
        {Rect{},
         {{WM_LBUTTONDOWN, 150, 160},
          {WM_MOUSEMOVE, 120, 130},
          {WM_MOUSEMOVE, 110, 120},
          {WM_LBUTTONUP, 110, 120}},
         Rect{110, 120, 150, 160},
         "a new selection dragged up and to the left"},
        {Rect{100, 100, 200, 200},
         {{WM_LBUTTONDOWN, 201, 150},
          {WM_MOUSEMOVE, 230, 150},
          {WM_MOUSEMOVE, 260, 170},
          {WM_LBUTTONUP, 260, 170}},
         Rect{100, 100, 260, 200},
         "the right edge grabbed 1 pixel outside and dragged right"},
        {Rect{100, 100, 200, 200},
         {{WM_LBUTTONDOWN, 97, 97},
          {WM_MOUSEMOVE, 150, 150},
          {WM_MOUSEMOVE, 400, 400},
          {WM_LBUTTONUP, 400, 400}},
         Rect{198, 198, 200, 200},
         "the top-left corner dragged past the opposite corner stops 2 pixels short"},
        {Rect{100, 100, 200, 200},
         {{WM_LBUTTONDOWN, 150, 150},
          {WM_MOUSEMOVE, 160, 170},
          {WM_MOUSEMOVE, 180, 190},
          {WM_LBUTTONUP, 180, 190}},
         Rect{150, 150, 180, 190},
         "a press inside starts a new selection"},
    };
    for (const Case& c : cases) {
        // The recorder serves all cases; without this reset the wait below would end on the report
        // of the case before.
        recorder.Reports = 0;
        const Rect initial = Offset(c.initial, virtualOrigin.x, virtualOrigin.y);
        HWND overlay = OpenOverlay(COVER_MODE_SHOOT, IsEmpty(c.initial) ? Rect{} : initial);
        ASSERT_NE(overlay, nullptr) << c.why;
        // Posted messages keep their order, so the Enter after the loop is handled only once the
        // button is up and the selection is final. The release carries no button flag because the
        // button is no longer held.
        for (const Step& step : c.steps) {
            ::PostMessageW(overlay, step.message,
                           step.message == WM_LBUTTONUP ? 0 : static_cast<WPARAM>(MK_LBUTTON),
                           At(step.x, step.y));
        }
        ::PostMessageW(overlay, WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_TRUE(WaitForReport()) << c.why;
        PumpQuietly();
        EXPECT_EQ(recorder.Chosen, 1) << c.why;
        EXPECT_EQ(recorder.ImageRect, c.expected) << c.why;
        EXPECT_EQ(recorder.ScreenRect, Offset(c.expected, virtualOrigin.x, virtualOrigin.y))
            << c.why;
    }
}

TEST_F(OverlayTest, LosingTheFocusHidesAndCancels) {
    HWND overlay = OpenOverlay(COVER_MODE_SET_PRESET, Rect{20, 20, 120, 120});
    ASSERT_NE(overlay, nullptr);
    // If the overlay did not have the focus, the other window could not take it away and the test
    // would prove nothing.
    ASSERT_EQ(::GetFocus(), overlay);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = OTHER_CLASS;
    ::RegisterClassExW(&wc);
    HWND other =
        ::CreateWindowExW(0, OTHER_CLASS, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                          100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ::SetFocus(other);
    // The loss of focus is sent straight to the window procedure, not queued, so its effect is
    // visible here although no message has been pumped since. The report needs the pumping below.
    EXPECT_FALSE(::IsWindowVisible(overlay)) << "hidden at once, before the close is handled";

    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(recorder.Chosen, 0);
    EXPECT_FALSE(::IsWindow(overlay));
    ::DestroyWindow(other);
}

// --- The main frame's handling -------------------------------------------------------------

constexpr wchar_t COMPANY[] = L"MireloRegionChosenTest";
// Both paths must contain the name in COMPANY: the frame writes below that name, StoredInt reads
// there, and the whole tree is deleted before and after each test.
constexpr wchar_t COMPANY_PATH[] = L"Software\\MireloRegionChosenTest";
constexpr wchar_t SETTINGS_PATH[] = L"Software\\MireloRegionChosenTest\\Mirelo\\Settings";

// Reads what the frame really wrote, past its settings in memory. A missing value or one of
// another type gives nullopt, which equals no number, so comparing it fails the test. The cast
// back restores negative coordinates: -40 is stored as 0xFFFFFFD8.
std::optional<int32_t> StoredInt(const std::wstring& name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, SETTINGS_PATH, name.c_str(), RRF_RT_REG_DWORD, nullptr,
                       &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

class RegionChosenFrameTest : public frame_test::FrameTest {
  protected:
    RegionChosenFrameTest() : FrameTest(2) {}

    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, COMPANY_PATH);
        // The quiet hotkey and no start-up notice: the frame posts nothing.
        FrameTest::SetUp();
        // Set before the frame is created, so that everything it stores goes below the test's own
        // key.
        App().SetRegistryKey(COMPANY);

        frame = new CMainFrame(App(), App().StartEvent);
        ASSERT_TRUE(frame->LoadFrame());
        frameWindow = frame->Handle();
        // Whatever the frame posted at start-up (a notice, the settings dialog when the hotkey
        // was taken) is not under test here and must not open anything later.
        MSG message{};
        while (::PeekMessageW(&message, frameWindow, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override {
        if (frameWindow != nullptr && ::IsWindow(frameWindow)) {
            ::DestroyWindow(frameWindow);  // the frame deletes itself after its last message
        }
        ::RegDeleteTreeW(HKEY_CURRENT_USER, COMPANY_PATH);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, COMPANY_PATH);
        FrameTest::TearDown();
        App().SetRegistryKey(L"");
    }

    // The preset and the range as the user leaves them with the program itself: the region
    // chosen in the overlay, then the range picked in the tray menu.
    void StoreBefore(const Rect& preset, int32_t range) {
        RegionChoice choice;
        choice.Chosen = 1;
        choice.ScreenRect = preset;
        // The order matters: storing a preset also switches the range to RANGE_PRESET, so the
        // wanted range has to be picked afterwards. Memory and registry are then both checked, to
        // give later comparisons a known start.
        ASSERT_EQ(Send(COVER_MODE_SET_PRESET, choice), 0);
        ASSERT_EQ(::SendMessageW(frameWindow, WM_COMMAND, RangeCommand(range), 0), 0);
        ASSERT_EQ(App().SSRect, preset);
        ASSERT_EQ(App().ScreenShotRange, range);
        ASSERT_EQ(StoredInt(names::SSRectLeft), preset.left);
        ASSERT_EQ(StoredInt(names::SSRectTop), preset.top);
        ASSERT_EQ(StoredInt(names::SSRectRight), preset.right);
        ASSERT_EQ(StoredInt(names::SSRectBottom), preset.bottom);
        ASSERT_EQ(StoredInt(names::ScreenShotRange), range);
    }

    // The tray menu's command for a range.
    static WPARAM RangeCommand(int32_t range) {
        struct Item {
            int32_t range;
            UINT command;
        };
        static constexpr Item ITEMS[] = {
            {RANGE_DESKTOP, ID_RANGE_DESKTOP},
            {RANGE_CURSOR_MONITOR, ID_RANGE_CURSOR_MONITOR},
            {RANGE_ACTIVE_WINDOW, ID_RANGE_ACTIVE_WINDOW},
            {RANGE_ASK_EACH_TIME, ID_RANGE_ASK_EACH_TIME},
            {RANGE_PRESET, ID_RANGE_PRESET},
        };
        for (const Item& item : ITEMS) {
            if (item.range == range) {
                return item.command;
            }
        }
        // A range missing from the table fails the test by name instead of passing unnoticed as
        // command 0.
        ADD_FAILURE() << "no command for the range " << range;
        return 0;
    }

    // As the overlay that the frame opened in `mode` reports when it closes.
    LRESULT Send(WPARAM mode, RegionChoice choice) {
        // Puts the frame in the state it has while an overlay is open, then delivers the report.
        // SendMessageW returns only after the frame has handled it, so callers can check the
        // results at once. The choice is taken by value and moved on, so no reference to its
        // picture stays behind here.
        frame->OpenCoverSlot = std::make_shared<RegionChoiceSlot>(static_cast<int32_t>(mode));
        frame->CoverWindowOpen = 1;
        frame->OpenCoverSlot->Put(std::move(choice));
        return ::SendMessageW(frameWindow, WM_REGION_CHOSEN, mode, 0);
    }

    CMainFrame* frame = nullptr;
    HWND frameWindow = nullptr;
};

TEST_F(RegionChosenFrameTest, SetPresetStoresTheRegionAndSwitchesToThePresetRange) {
    StoreBefore(Rect{1, 2, 3, 4}, RANGE_ASK_EACH_TIME);
    frame->CoverWindowOpen = 1;
    const int32_t sequence = frame->ShotSequence.load();

    RegionChoice choice;
    choice.Chosen = 1;
    // A region that begins on a monitor to the left of the main one: with an origin of x -1920,
    // the left edge -40 becomes 1880 in the image and 600 becomes 2520. As the two rectangles
    // differ, storing the wrong one would be noticed.
    choice.ScreenRect = Rect{-40, 25, 600, 420};
    choice.ImageRect = Rect{1880, 25, 2520, 420};
    EXPECT_EQ(Send(COVER_MODE_SET_PRESET, choice), 0);

    EXPECT_EQ(frame->CoverWindowOpen, 0);
    EXPECT_EQ(frame->OpenCoverSlot, nullptr);
    EXPECT_EQ(App().SSRect, choice.ScreenRect) << "the screen rectangle, not the image one";
    EXPECT_EQ(App().ScreenShotRange, RANGE_PRESET);
    EXPECT_EQ(StoredInt(names::SSRectLeft), -40);
    EXPECT_EQ(StoredInt(names::SSRectTop), 25);
    EXPECT_EQ(StoredInt(names::SSRectRight), 600);
    EXPECT_EQ(StoredInt(names::SSRectBottom), 420);
    EXPECT_EQ(StoredInt(names::ScreenShotRange), RANGE_PRESET);
    EXPECT_EQ(frame->ShotSequence.load(), sequence) << "nothing is captured";
    EXPECT_EQ(frame->RunningEncoders.load(), 0);
}

TEST_F(RegionChosenFrameTest, CancelledOrUnknownChangesNothingButTheOverlayFlag) {
    struct Case {
        WPARAM mode;
        int32_t chosen;
    };
    // The first two are cancelled in a known mode; the last is chosen, but in a mode the frame
    // does not know, so it must be ignored for its mode alone.
    const Case cases[] = {
        {COVER_MODE_SET_PRESET, 0},
        {COVER_MODE_SHOOT, 0},
        {static_cast<WPARAM>(7), 1},
    };
    const Rect before{1, 2, 3, 4};
    for (const Case& c : cases) {
        StoreBefore(before, RANGE_ASK_EACH_TIME);
        frame->CoverWindowOpen = 1;
        frame->ShotSequence.store(7);

        // Fields filled although the record says cancelled: none of them may be used.
        auto image = std::make_shared<CBMDC>();
        ASSERT_TRUE(image->Create(64, 64));
        RegionChoice choice;
        choice.Chosen = c.chosen;
        choice.Image = image;
        choice.ScreenRect = Rect{10, 10, 50, 50};
        choice.ImageRect = Rect{10, 10, 50, 50};
        // Moved, not copied: a copy would leave a second reference to the picture in the local
        // record, and the use count checked below could not be 1.
        EXPECT_EQ(Send(c.mode, std::move(choice)), 0);

        EXPECT_EQ(frame->CoverWindowOpen, 0) << "mode " << c.mode;
        EXPECT_EQ(App().SSRect, before) << "mode " << c.mode;
        EXPECT_EQ(App().ScreenShotRange, RANGE_ASK_EACH_TIME) << "mode " << c.mode;
        EXPECT_EQ(StoredInt(names::SSRectLeft), 1);
        EXPECT_EQ(StoredInt(names::SSRectRight), 3);
        EXPECT_EQ(StoredInt(names::ScreenShotRange), RANGE_ASK_EACH_TIME);
        EXPECT_EQ(frame->ShotSequence.load(), 7) << "no shot for mode " << c.mode;
        EXPECT_EQ(frame->RunningEncoders.load(), 0);
        EXPECT_EQ(image.use_count(), 1) << "nobody kept the picture";
    }
}

TEST_F(RegionChosenFrameTest, ARegionThatCannotBeCutWhollyFromTheFrozenDesktopWritesNothing) {
    StoreBefore(Rect{1, 2, 3, 4}, RANGE_ASK_EACH_TIME);
    const int32_t sequence = frame->ShotSequence.load();
    auto frozen = std::make_shared<CBMDC>();
    // The region lies well inside these 200 by 100 pixels, so only the refused copy can be the
    // reason that nothing is written.
    ASSERT_TRUE(frozen->Create(200, 100));
    RegionChoice choice;
    choice.Chosen = 1;
    choice.Image = frozen;
    choice.ScreenRect = Rect{20, 10, 120, 60};
    choice.ImageRect = Rect{20, 10, 120, 60};
    {
        // INT_MIN as the left edge of the refused part leaves no column allowed. The block ends
        // the refusal before the remaining checks run.
        CopyRefusal refusal(INT_MIN, true);
        EXPECT_EQ(Send(COVER_MODE_SHOOT, std::move(choice)), 0);
        EXPECT_EQ(refusal.Refused(), 1);
    }
    EXPECT_EQ(frame->RunningEncoders.load(), 0) << "a job was started";
    EXPECT_EQ(frame->ShotSequence.load(), sequence) << "a number was taken";
    MSG notice{};
    // The notice was posted, and nothing has pumped the queue since, so it is still there. The
    // filter picks out this one message, and SetUp has already removed any notice from the start
    // of the frame.
    ASSERT_TRUE(::PeekMessageW(&notice, frameWindow, WM_APP_NOTICE, WM_APP_NOTICE, PM_REMOVE));
    EXPECT_EQ(notice.wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED));
}

}  // namespace
