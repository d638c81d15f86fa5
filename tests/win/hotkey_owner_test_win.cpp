// The frame as the settings dialogs' HotKeyOwner, on a real frame made on the test's thread
// (hotkeys belong to the thread of their window): it lets go of the hotkeys while the user
// presses a new one, registers the ones in the settings again afterwards, and shows in the tray
// whether that worked.

#include <gtest/gtest.h>
#include <windows.h>

#include "dialogs/hotkey_owner_win.h"
#include "tests/win/balloon_recorder_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/test_app_win.h"
#include "tray/main_frame_win.h"

namespace {

using frame_test::HotKeyTaken;
using frame_test::TEST_HOTKEY_KEY;
using frame_test::TEST_HOTKEY_MODIFIERS;

// Keys of the same modifiers that nothing else in the prefix holds either.
constexpr int32_t NEW_KEY = VK_F6;
constexpr int32_t HELD_KEY = VK_F5;

class HotKeyOwnerTest : public frame_test::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        frame = new CMainFrame(App(), App().StartEvent);
        ASSERT_TRUE(frame->LoadFrame());
        window = frame->Handle();
    }
    void TearDown() override {
        if (window != nullptr && ::IsWindow(window)) {
            ::DestroyWindow(window);  // the frame deletes itself after its last message
        }
        FrameTest::TearDown();
    }

    HICON SmallIcon() const {
        return reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    }

    CMainFrame* frame = nullptr;
    HWND window = nullptr;
};

TEST_F(HotKeyOwnerTest, LetsGoOfTheHotKeyAndRegistersTheOneInTheSettingsAgain) {
    HotKeyOwner& owner = *frame;
    ASSERT_TRUE(owner.IsHotKeyRegistered());
    ASSERT_TRUE(HotKeyTaken());
    const HICON normal = SmallIcon();
    ASSERT_NE(normal, nullptr);

    owner.ReleaseHotKey();
    EXPECT_FALSE(HotKeyTaken()) << "the keys would not reach the input control";
    EXPECT_TRUE(owner.IsHotKeyRegistered()) << "the tray shows the hotkey as it was meanwhile";
    EXPECT_EQ(SmallIcon(), normal);

    App().HotKeyVKey = NEW_KEY;
    owner.RegisterHotKeyAgain();
    EXPECT_TRUE(owner.IsHotKeyRegistered());
    EXPECT_TRUE(HotKeyTaken(TEST_HOTKEY_MODIFIERS, NEW_KEY)) << "the new key is not registered";
    EXPECT_FALSE(HotKeyTaken()) << "the old key is still held";
    EXPECT_EQ(SmallIcon(), normal);
}

TEST_F(HotKeyOwnerTest, AKeyThatAnotherWindowHoldsShowsAsNotRegisteredUntilItIsFree) {
    HotKeyOwner& owner = *frame;
    const HICON normal = SmallIcon();
    constexpr int HOLDER_ID = 9;
    ASSERT_TRUE(::RegisterHotKey(nullptr, HOLDER_ID, TEST_HOTKEY_MODIFIERS, HELD_KEY));

    owner.ReleaseHotKey();
    App().HotKeyVKey = HELD_KEY;
    owner.RegisterHotKeyAgain();
    EXPECT_FALSE(owner.IsHotKeyRegistered());
    const HICON error = SmallIcon();
    EXPECT_NE(error, nullptr);
    EXPECT_NE(error, normal) << "the tray does not show the failed registration";

    ASSERT_TRUE(::UnregisterHotKey(nullptr, HOLDER_ID));
    owner.RegisterHotKeyAgain();
    EXPECT_TRUE(owner.IsHotKeyRegistered());
    EXPECT_TRUE(HotKeyTaken(TEST_HOTKEY_MODIFIERS, HELD_KEY));
    EXPECT_EQ(SmallIcon(), normal);
}

}  // namespace

namespace {

TEST_F(HotKeyOwnerTest, TheKeysOfTheRangesAreLetGoAndRegisteredAgainWithTheMainOne) {
    HotKeyOwner& owner = *frame;
    const HICON normal = SmallIcon();
    const RangeHotKey rangeKey{L"Ctrl + Alt + Shift + F6", TEST_HOTKEY_MODIFIERS, NEW_KEY};
    EXPECT_EQ(owner.RangeHotKeyStateOf(RANGE_CURSOR_MONITOR), RangeHotKeyState::None);

    owner.ReleaseHotKey();
    App().RangeHotKeys[RANGE_CURSOR_MONITOR] = rangeKey;
    owner.RegisterHotKeyAgain();
    EXPECT_EQ(owner.RangeHotKeyStateOf(RANGE_CURSOR_MONITOR), RangeHotKeyState::Registered);
    EXPECT_TRUE(HotKeyTaken(TEST_HOTKEY_MODIFIERS, NEW_KEY));
    EXPECT_TRUE(HotKeyTaken());

    // While the user presses a new key, none of the program's keys may catch it.
    owner.ReleaseHotKey();
    EXPECT_FALSE(HotKeyTaken(TEST_HOTKEY_MODIFIERS, NEW_KEY));
    EXPECT_FALSE(HotKeyTaken());
    EXPECT_EQ(owner.RangeHotKeyStateOf(RANGE_CURSOR_MONITOR), RangeHotKeyState::Registered)
        << "the tray shows the keys as they were meanwhile";

    // The main hotkey's combination for the range: the main hotkey keeps it, and the tray shows
    // the range's key as not registered.
    frame_test::BalloonRecorder balloons;
    App().RangeHotKeys[RANGE_CURSOR_MONITOR] = {L"Ctrl + Alt + Shift + F7", TEST_HOTKEY_MODIFIERS,
                                                TEST_HOTKEY_KEY};
    owner.RegisterHotKeyAgain();
    EXPECT_TRUE(owner.IsHotKeyRegistered());
    EXPECT_EQ(owner.RangeHotKeyStateOf(RANGE_CURSOR_MONITOR), RangeHotKeyState::NotRegistered);
    EXPECT_NE(SmallIcon(), normal) << "the tray does not show the key that could not be had";
    const std::vector<frame_test::BalloonRecorder::Balloon> shown = balloons.Take();
    ASSERT_EQ(shown.size(), 1u) << "no notice of the key lost";
    EXPECT_EQ(shown[0].text,
              L"ホットキー「Ctrl + Alt + Shift + F7」（マウスカーソル位置のモニター1台）"
              L"の登録ができません。");

    // Registering again, while every key is held, changes nothing, and tells nothing new.
    owner.RegisterHotKeyAgain();
    EXPECT_TRUE(owner.IsHotKeyRegistered());
    EXPECT_EQ(owner.RangeHotKeyStateOf(RANGE_CURSOR_MONITOR), RangeHotKeyState::NotRegistered);
    EXPECT_TRUE(balloons.Take().empty()) << "the notice of a key already lost again";

    owner.ReleaseHotKey();
    App().RangeHotKeys[RANGE_CURSOR_MONITOR] = RangeHotKey{};
    owner.RegisterHotKeyAgain();
    EXPECT_EQ(owner.RangeHotKeyStateOf(RANGE_CURSOR_MONITOR), RangeHotKeyState::None);
    EXPECT_EQ(SmallIcon(), normal);
    EXPECT_TRUE(HotKeyTaken());
    EXPECT_FALSE(HotKeyTaken(TEST_HOTKEY_MODIFIERS, NEW_KEY));
}

}  // namespace
