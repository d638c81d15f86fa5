#pragma once
// What the tests of a real main frame start from: the application's settings as a quiet frame
// needs them, put back as they were when the test ends.

#include <windows.h>

#include <cstdint>
#include <string>

#include "settings/settings.h"
#include "tests/win/test_app_win.h"

namespace frame_test {

// A combination that nothing else in the prefix holds: a frame that cannot register its hotkey
// opens the settings dialog.
inline constexpr int32_t TEST_HOTKEY_MODIFIERS = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
inline constexpr int32_t TEST_HOTKEY_KEY = VK_F7;
inline const std::wstring TEST_HOTKEY_NAME = L"Ctrl + Alt + Shift + F7";

// Whether some window holds the combination: then no one else can register it.
inline bool HotKeyTaken(int32_t modifiers = TEST_HOTKEY_MODIFIERS, int32_t key = TEST_HOTKEY_KEY) {
    constexpr int PROBE_ID = 7;
    if (::RegisterHotKey(nullptr, PROBE_ID, static_cast<UINT>(modifiers), static_cast<UINT>(key))) {
        ::UnregisterHotKey(nullptr, PROBE_ID);
        return false;
    }
    return true;
}

// The frame starts with that hotkey, without the in-the-tray notice, on the desktop range, with
// neither continuous mode nor a region to set with the next press, and with the given number of
// encoder threads. A test's own settings go on top, in its SetUp after this one.
class FrameTest : public AppSettingsTest {
  protected:
    explicit FrameTest(int encoderThreads = 1) : encoderThreads_(encoderThreads) {}

    void SetUp() override {
        AppSettingsTest::SetUp();
        CMireloApp& app = App();
        app.HotKeyName = TEST_HOTKEY_NAME;
        app.HotKeyModifier = TEST_HOTKEY_MODIFIERS;
        app.HotKeyVKey = TEST_HOTKEY_KEY;
        app.ShowBalloonOnStartup = 0;
        app.EncoderThreads = encoderThreads_;
        app.ScreenShotRange = RANGE_DESKTOP;
        app.Continuous = 0;
        app.SetRangeOnNextHotKey = 0;
    }

  private:
    int encoderThreads_;
};

}  // namespace frame_test
