// The frame as the settings dialog's HotKeyOwner, on a real frame made on the test's thread
// (hotkeys belong to the thread of their window): it lets go of the hotkey while the user
// presses a new one, registers the one in the settings again afterwards, and shows in the tray
// whether that worked.

#include <gtest/gtest.h>
#include <windows.h>

#include "dialogs/hotkey_owner_win.h"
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
