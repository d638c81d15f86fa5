// The keys of the ranges on a real main frame on a thread of its own, pressed as the user presses
// them (the keys go in through SendInput): each takes a shot of its range whatever range the menu
// holds, held in continuous mode it takes a series of its range, and one that cannot be
// registered shows the conflict for that key alone while every other key still shoots.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/range_items.h"
#include "framework/dialog_win.h"
#include "resources/resource.h"
#include "settings/range_hotkeys.h"
#include "tests/win/balloon_recorder_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/gdiplus_session_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

using engine_test::ScratchFolder;
using engine_test::WaitFor;
using frame_test::BalloonRecorder;
using frame_test::FrameThread;
using frame_test::HotKeyTaken;

// Combinations that nothing else in the prefix holds, beside the main hotkey of the frame tests
// (Ctrl + Alt + Shift + F7).
constexpr int32_t MODIFIERS = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
const std::wstring KEY_PREFIX = L"Ctrl + Alt + Shift + F";

RangeHotKey FunctionKey(int number) {
    return {KEY_PREFIX + std::to_wstring(number), MODIFIERS, VK_F1 + number - 1};
}

constexpr Rect PRESET{30, 40, 130, 90};  // 100 x 50
constexpr int WINDOW_LEFT = 200;
constexpr int WINDOW_TOP = 150;
constexpr int WINDOW_WIDTH = 150;
constexpr int WINDOW_HEIGHT = 90;
// Shots a held key must take before it is let go: more than one shows that the series watched
// the held key, not the main hotkey, which is up.
constexpr size_t SERIES_SHOTS = 3;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << " x " << size.height;
}

// The size in a PNG file's header, or nothing when the file is no PNG.
std::optional<Size> PngSize(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::vector<unsigned char> head((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    if (head.size() < 24 || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') {
        return std::nullopt;
    }
    auto number = [&](size_t at) {
        return static_cast<int>((head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) |
                                head[at + 3]);
    };
    return Size{number(16), number(20)};
}

void SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &input, sizeof(input));
}

// The keys of a combination held down for the object's life, as the user holds them.
class HeldKeys {
  public:
    HeldKeys(int32_t modifiers, int32_t key) {
        if ((modifiers & MOD_CONTROL) != 0) {
            keys_.push_back(VK_CONTROL);
        }
        if ((modifiers & MOD_ALT) != 0) {
            keys_.push_back(VK_MENU);
        }
        if ((modifiers & MOD_SHIFT) != 0) {
            keys_.push_back(VK_SHIFT);
        }
        keys_.push_back(static_cast<WORD>(key));
        for (WORD held : keys_) {
            SendKey(held, false);
        }
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    ~HeldKeys() {
        for (auto key = keys_.rbegin(); key != keys_.rend(); ++key) {
            SendKey(*key, true);
        }
    }

  private:
    std::vector<WORD> keys_;
};

void Press(const RangeHotKey& key) {
    HeldKeys held(key.Modifier, key.VKey);
}

void PressMainHotKey() {
    HeldKeys held(frame_test::TEST_HOTKEY_MODIFIERS, frame_test::TEST_HOTKEY_KEY);
}

// The identifiers the program asks the system to register, in order. The calls still reach it.
class RegisteredIds {
  public:
    RegisteredIds() { instance_ = this; }
    RegisteredIds(const RegisteredIds&) = delete;
    RegisteredIds& operator=(const RegisteredIds&) = delete;
    ~RegisteredIds() { instance_ = nullptr; }

    std::vector<int> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(ids_, {});
    }

  private:
    static BOOL WINAPI Record(HWND window, int id, UINT modifiers, UINT key) {
        RegisteredIds* self = instance_;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->ids_.push_back(id);
        }
        return self->hook_.Original()(window, id, modifiers, key);
    }

    static inline RegisteredIds* instance_ = nullptr;
    std::mutex mutex_;
    std::vector<int> ids_;
    ImportHook<decltype(__imp_RegisterHotKey)> hook_{__imp_RegisterHotKey, &Record};
};

Size ScreenSize() {
    return {::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

class RangeHotKeysTest : public frame_test::FrameTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        ASSERT_TRUE(gdiplus.Started());
        ASSERT_FALSE(scratch.Path().empty());
        CMireloApp& app = App();
        app.SaveDirectory = scratch.Path();
        app.SSFormat = FORMAT_PNG;
        app.SSRect = PRESET;
        app.CopyToClipboard = 0;
        app.ShowBalloonOnSave = 0;
        app.BeepOnSuccess = 0;
        for (int32_t range = 0; range < RANGE_COUNT; ++range) {
            app.RangeHotKeys[static_cast<size_t>(range)] = FunctionKey(range + 1);
            ASSERT_FALSE(HotKeyTaken(MODIFIERS, VK_F1 + range)) << "F" << range + 1;
        }
    }

    // The shots in the save folder, oldest first; the lock file is no shot.
    std::vector<std::wstring> Shots() const {
        std::vector<std::wstring> shots;
        for (const std::wstring& name : engine_test::NamesIn(scratch.Path())) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, L".png") == 0) {
                shots.push_back(scratch / name);
            }
        }
        return shots;
    }

    // Waits for the count of shots, and for their jobs to have ended.
    bool WaitForShots(FrameThread& frame, size_t count) {
        return WaitFor([&] { return Shots().size() >= count; }) &&
               WaitFor([&] { return frame.Frame()->RunningEncoders.load() == 0; });
    }

    // Held keys take series at the shortest interval; the menu holds the whole desktop.
    void UseContinuousMode() {
        App().Continuous = 1;
        App().ContinuousInerval = 30;
        App().ScreenShotRange = RANGE_DESKTOP;
    }

    // A visible window of a known size in the foreground, for the active-window range.
    void ShowForegroundWindow() {
        window = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                                   WINDOW_LEFT, WINDOW_TOP, WINDOW_WIDTH, WINDOW_HEIGHT, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ::SetForegroundWindow(window);
        ASSERT_TRUE(WaitFor([&] {
            MSG message{};
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&message);
            }
            return ::GetForegroundWindow() == window;
        }));
    }

    void TearDown() override {
        if (window != nullptr) {
            ::DestroyWindow(window);
        }
        FrameTest::TearDown();
    }

    GdiplusSession gdiplus;
    ScratchFolder scratch;
    HWND window = nullptr;
};

HWND OpenCover() {
    return ::FindWindowW(L"MireloDesktopCover", nullptr);
}

// The overlay is kept hidden between openings: shown means open.
bool CoverShown() {
    HWND cover = OpenCover();
    return cover != nullptr && ::IsWindowVisible(cover);
}

}  // namespace

TEST_F(RangeHotKeysTest, EachRangesKeyTakesAShotOfItsRangeWhateverRangeTheMenuHolds) {
    ASSERT_NO_FATAL_FAILURE(ShowForegroundWindow());
    POINT cursor{WINDOW_LEFT + 10, WINDOW_TOP + 10};
    ASSERT_TRUE(::SetCursorPos(cursor.x, cursor.y));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor));
    const Size monitorSize{monitor.rcMonitor.right - monitor.rcMonitor.left,
                           monitor.rcMonitor.bottom - monitor.rcMonitor.top};

    struct Case {
        int32_t range;             // whose key is pressed
        int32_t menu;              // the range the menu holds, whose shot would differ
        std::optional<Size> shot;  // nothing: no shot, the overlay opens
    };
    const Case cases[] = {
        {RANGE_DESKTOP, RANGE_PRESET, ScreenSize()},
        {RANGE_CURSOR_MONITOR, RANGE_ACTIVE_WINDOW, monitorSize},
        {RANGE_ACTIVE_WINDOW, RANGE_DESKTOP, Size{WINDOW_WIDTH, WINDOW_HEIGHT}},
        {RANGE_ASK_EACH_TIME, RANGE_PRESET, std::nullopt},
        {RANGE_PRESET, RANGE_ASK_EACH_TIME, Size{Width(PRESET), Height(PRESET)}},
    };
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        ASSERT_EQ(mainFrame.RangeHotKeyStateOf(range), RangeHotKeyState::Registered) << range;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key of range " << c.range << ", menu on " << c.menu);
        ASSERT_TRUE(frame.Call(WM_COMMAND, RangeMenuCommand(c.menu), 0));
        ASSERT_EQ(App().ScreenShotRange, c.menu);
        const size_t before = Shots().size();

        Press(App().RangeHotKeys[static_cast<size_t>(c.range)]);
        if (c.shot) {
            ASSERT_TRUE(WaitForShots(frame, before + 1));
            const std::vector<std::wstring> shots = Shots();
            ASSERT_EQ(shots.size(), before + 1);
            EXPECT_EQ(PngSize(shots.back()), c.shot);
        } else {
            ASSERT_TRUE(WaitFor([] { return OpenCover() != nullptr; })) << "no overlay";
            ASSERT_TRUE(frame.Call(WM_NULL, 0, 0));
            EXPECT_EQ(mainFrame.CoverWindowOpen, 1);
            ::PostMessageW(OpenCover(), WM_KEYDOWN, VK_ESCAPE, 0);
            ASSERT_TRUE(WaitFor(
                [&] { return frame.Call(WM_NULL, 0, 0) && mainFrame.CoverWindowOpen == 0; }));
            // A shot of the menu's range, had the press taken one, comes before this one.
            Press(App().RangeHotKeys[RANGE_DESKTOP]);
            ASSERT_TRUE(WaitForShots(frame, before + 1));
            const std::vector<std::wstring> shots = Shots();
            ASSERT_EQ(shots.size(), before + 1) << "the press took a shot as well";
            EXPECT_EQ(PngSize(shots.back()), ScreenSize());
        }
        EXPECT_EQ(App().ScreenShotRange, c.menu) << "the menu's range changed";
    }
}

TEST_F(RangeHotKeysTest, AHeldRangeKeyInContinuousModeTakesASeriesOfItsRange) {
    UseContinuousMode();
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    {
        const RangeHotKey& key = App().RangeHotKeys[RANGE_PRESET];
        HeldKeys held(key.Modifier, key.VKey);
        ASSERT_TRUE(WaitFor([&] { return Shots().size() >= SERIES_SHOTS; }))
            << "the series ended with " << Shots().size() << " shots";
        EXPECT_EQ(mainFrame.ContinuousThreadRunning.load(), 1) << "the series ended while held";
    }
    ASSERT_TRUE(WaitFor([&] { return mainFrame.ContinuousThreadRunning.load() == 0; }))
        << "the series went on once the key was let go";
    ASSERT_TRUE(WaitFor([&] { return mainFrame.RunningEncoders.load() == 0; }));
    const std::vector<std::wstring> shots = Shots();
    ASSERT_GE(shots.size(), SERIES_SHOTS);
    for (const std::wstring& shot : shots) {
        EXPECT_EQ(PngSize(shot), (Size{Width(PRESET), Height(PRESET)})) << "a shot of the desktop";
    }
    EXPECT_EQ(App().ScreenShotRange, RANGE_DESKTOP);
}

TEST_F(RangeHotKeysTest, AKeyThatCannotBeHadShowsItsConflictAloneAndEveryOtherKeyStillShoots) {
    constexpr int HOLDER_ID = 11;
    const RangeHotKey held = FunctionKey(8);
    const RangeHotKey main{frame_test::TEST_HOTKEY_NAME, frame_test::TEST_HOTKEY_MODIFIERS,
                           frame_test::TEST_HOTKEY_KEY};
    struct Case {
        const char* name;
        RangeHotKey windowKey;  // the active window's key, which cannot be had
        bool anotherProgram;    // held by a window of another program
        std::optional<RangeHotKey> desktopKey;
    };
    const Case cases[] = {
        {"another program's", held, true, std::nullopt},
        {"the main hotkey's", main, false, std::nullopt},
        // The lower range keeps it.
        {"another range's", FunctionKey(2), false, FunctionKey(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMireloApp& app = App();
        app.RangeHotKeys = {};
        if (c.desktopKey) {
            app.RangeHotKeys[RANGE_DESKTOP] = *c.desktopKey;
        }
        app.RangeHotKeys[RANGE_ACTIVE_WINDOW] = c.windowKey;
        app.RangeHotKeys[RANGE_PRESET] = FunctionKey(5);
        if (c.anotherProgram) {
            ASSERT_TRUE(::RegisterHotKey(nullptr, HOLDER_ID, static_cast<UINT>(held.Modifier),
                                         static_cast<UINT>(held.VKey)));
        }
        BalloonRecorder balloons;
        RegisteredIds registered;
        {
            FrameThread frame;
            ASSERT_TRUE(frame.Created());
            CMainFrame& mainFrame = *frame.Frame();
            ASSERT_TRUE(frame.Call(WM_NULL, 0, 0));
            EXPECT_TRUE(mainFrame.IsHotKeyRegistered());
            // Some versions of the system let one window register a combination twice: the
            // program does not leave a combination of its own to the system's refusal.
            const std::vector<int> ids = registered.Take();
            EXPECT_EQ(std::count(ids.begin(), ids.end(), RangeHotKeyId(RANGE_ACTIVE_WINDOW)),
                      c.anotherProgram ? 1 : 0);
            for (int32_t range = 0; range < RANGE_COUNT; ++range) {
                RangeHotKeyState expected = RangeHotKeyState::None;
                if (range == RANGE_ACTIVE_WINDOW) {
                    expected = RangeHotKeyState::NotRegistered;
                } else if (range == RANGE_PRESET || (range == RANGE_DESKTOP && c.desktopKey)) {
                    expected = RangeHotKeyState::Registered;
                }
                EXPECT_EQ(mainFrame.RangeHotKeyStateOf(range), expected) << range;
            }

            // The notice names the key and its range, and no other.
            const std::wstring notice = L"ホットキー「" + c.windowKey.Name +
                                        L"」（アクティブウィンドウ）の登録ができません。";
            std::vector<BalloonRecorder::Balloon> shown;
            EXPECT_TRUE(WaitFor([&] {
                for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
                    shown.push_back(balloon);
                }
                return !shown.empty();
            }));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, notice);
            EXPECT_EQ(shown[0].icon, static_cast<DWORD>(NIIF_ERROR));

            // The error icon, and the tooltip of the main hotkey with the error after it.
            UINT icon = 0;
            std::wstring tip;
            mainFrame.ComposeTrayTip(icon, tip);
            EXPECT_EQ(icon, static_cast<UINT>(IDI_TRAY_ERROR));
            EXPECT_EQ(tip, L"Mirelo\r\n" + main.Name +
                               L"\r\nデスクトップ全体\r\n範囲ごとのホットキー登録エラー");

            // The dialog where the key can be changed opens by itself, and names the range.
            HWND dialog = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (dialog = frame.OpenDialog()) != nullptr; }));
            EXPECT_EQ(fw::WindowText(dialog), L"Mirelo\u3000範囲ごとのホットキー");
            const std::wstring status =
                fw::WindowText(::GetDlgItem(dialog, IDC_RANGE_HOTKEYS_STATUS));
            EXPECT_EQ(status.rfind(L"「アクティブウィンドウ」のホットキーの登録ができません。", 0),
                      0u)
                << "status: " << testing::PrintToString(status);
            EXPECT_EQ(fw::WindowText(::GetDlgItem(dialog, IDC_RANGE_KEY_0 + RANGE_ACTIVE_WINDOW)),
                      c.windowKey.Name);
            ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            ASSERT_TRUE(WaitFor([&] { return frame.OpenDialog() == nullptr; }));

            // The main hotkey and the other range's key still shoot.
            PressMainHotKey();
            ASSERT_TRUE(WaitForShots(frame, 1));
            EXPECT_EQ(PngSize(Shots().back()), ScreenSize());
            Press(app.RangeHotKeys[RANGE_PRESET]);
            ASSERT_TRUE(WaitForShots(frame, 2));
            EXPECT_EQ(PngSize(Shots().back()), (Size{Width(PRESET), Height(PRESET)}));
        }
        if (c.anotherProgram) {
            ASSERT_TRUE(::UnregisterHotKey(nullptr, HOLDER_ID));
        }
        for (const std::wstring& shot : Shots()) {
            ::DeleteFileW(shot.c_str());
        }
    }
}

TEST_F(RangeHotKeysTest, WhileTheOverlayIsOpenOrAHeldSeriesRunsARangesKeyDoesNothingAsTheMainOne) {
    UseContinuousMode();
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    const RangeHotKey& desktopKey = App().RangeHotKeys[RANGE_DESKTOP];
    const RangeHotKey& regionKey = App().RangeHotKeys[RANGE_ASK_EACH_TIME];
    const RangeHotKey& presetKey = App().RangeHotKeys[RANGE_PRESET];
    // The frame's keys share their modifiers: while one is held, another one's key alone is
    // that key's press, and the held series goes on watching its own.
    ASSERT_EQ(presetKey.Modifier, frame_test::TEST_HOTKEY_MODIFIERS);

    // A series of the main hotkey, with the preset's key pressed while it runs.
    {
        HeldKeys held(frame_test::TEST_HOTKEY_MODIFIERS, frame_test::TEST_HOTKEY_KEY);
        ASSERT_TRUE(WaitFor([&] { return Shots().size() >= 2; })) << "no series";
        SendKey(static_cast<WORD>(presetKey.VKey), false);
        SendKey(static_cast<WORD>(presetKey.VKey), true);
        const size_t pressedAt = Shots().size();
        ASSERT_TRUE(WaitFor([&] { return Shots().size() >= pressedAt + 2; }))
            << "the series ended at the other key's press";
        EXPECT_EQ(mainFrame.ContinuousThreadRunning.load(), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return mainFrame.ContinuousThreadRunning.load() == 0; }));
    ASSERT_TRUE(WaitFor([&] { return mainFrame.RunningEncoders.load() == 0; }));
    for (const std::wstring& shot : Shots()) {
        EXPECT_EQ(PngSize(shot), ScreenSize()) << "a shot of the preset during the series";
        ::DeleteFileW(shot.c_str());
    }
    // Single shots from now on, so that a tap takes one shot however long it is held.
    ASSERT_TRUE(frame.Call(WM_COMMAND, ID_CONTINUOUS, 0));
    ASSERT_EQ(App().Continuous, 0);

    // The overlay of the region's key, and that key and another pressed while it is open.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        Press(regionKey);
        ASSERT_TRUE(WaitFor([] { return CoverShown(); })) << "no overlay";
        ASSERT_TRUE(frame.Call(WM_NULL, 0, 0));
        ASSERT_EQ(mainFrame.CoverWindowOpen, 1);
        Press(regionKey);
        Press(desktopKey);
        // The hotkeys' messages are posted as the keys go in, before this one.
        ::PostMessageW(OpenCover(), WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(
            WaitFor([&] { return frame.Call(WM_NULL, 0, 0) && mainFrame.CoverWindowOpen == 0; }));
        EXPECT_FALSE(CoverShown());
        EXPECT_TRUE(Shots().empty()) << "a press while the overlay was open took a shot";
    }
    // Served again once it has closed; a shot had either press taken comes before this one.
    Press(desktopKey);
    ASSERT_TRUE(WaitForShots(frame, 1));
    const std::vector<std::wstring> shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(PngSize(shots[0]), ScreenSize());
}
