#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "settings/settings.h"
#include "tray/tray_tip.h"

namespace {

TrayTipState DefaultState() {
    TrayTipState state;
    state.HotKeyRegistered = true;
    state.HotKeyName = L"Ctrl + Shift + F12";
    state.ScreenShotRange = RANGE_DESKTOP;
    state.ContinuousInerval = 30;
    return state;
}

// A high and a low surrogate, spelled as UTF-16 code units whatever the width of wchar_t.
const std::wstring SMILE_PAIR{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};

}  // namespace

TEST(TrayTip, IconAndTextFollowTheState) {
    struct Case {
        const char* name;
        void (*change)(TrayTipState&);
        uint32_t icon;
        std::wstring text;
    };
    const Case cases[] = {
        {"defaults", [](TrayTipState&) {}, IDI_TRAY_NORMAL,
         L"Mirelo\r\nCtrl + Shift + F12\r\nデスクトップ全体"},
        {"cursor monitor, continuous 30",
         [](TrayTipState& s) {
             s.ScreenShotRange = RANGE_CURSOR_MONITOR;
             s.Continuous = true;
         },
         IDI_TRAY_NORMAL, L"Mirelo\r\nCtrl + Shift + F12\r\nモニター1台\r\n連写 30ミリ秒"},
        {"active window, continuous 1000",
         [](TrayTipState& s) {
             s.ScreenShotRange = RANGE_ACTIVE_WINDOW;
             s.Continuous = true;
             s.ContinuousInerval = 1000;
         },
         IDI_TRAY_NORMAL,
         L"Mirelo\r\nCtrl + Shift + F12\r\nアクティブウィンドウ\r\n連写 1000ミリ秒"},
        {"preset", [](TrayTipState& s) { s.ScreenShotRange = RANGE_PRESET; }, IDI_TRAY_NORMAL,
         L"Mirelo\r\nCtrl + Shift + F12\r\n選択された範囲"},
        {"next press sets the range, preset, continuous",
         [](TrayTipState& s) {
             s.SetRangeOnNextHotKey = true;
             s.ScreenShotRange = RANGE_PRESET;
             s.Continuous = true;
         },
         IDI_TRAY_NORMAL, L"Mirelo\r\nCtrl + Shift + F12\r\n範囲を設定する"},
        {"ask each time, continuous",
         [](TrayTipState& s) {
             s.ScreenShotRange = RANGE_ASK_EACH_TIME;
             s.Continuous = true;
         },
         IDI_TRAY_NORMAL, L"Mirelo\r\nCtrl + Shift + F12\r\nその都度範囲を指定"},
        {"unknown range 9, continuous",
         [](TrayTipState& s) {
             s.ScreenShotRange = 9;
             s.Continuous = true;
         },
         IDI_TRAY_NORMAL, L"Mirelo\r\nCtrl + Shift + F12\r\n連写 30ミリ秒"},
        {"unknown range -1", [](TrayTipState& s) { s.ScreenShotRange = -1; }, IDI_TRAY_NORMAL,
         L"Mirelo\r\nCtrl + Shift + F12"},
        {"saved file shown",
         [](TrayTipState& s) {
             s.SavedIconShown = true;
             s.HotKeyName = L"Alt + Pause";
         },
         IDI_TRAY_SAVED, L"Mirelo\r\nAlt + Pause\r\nデスクトップ全体"},
        {"hotkey error wins while a saved file is shown",
         [](TrayTipState& s) {
             s.HotKeyRegistered = false;
             s.SavedIconShown = true;
             s.SetRangeOnNextHotKey = true;
             s.Continuous = true;
         },
         IDI_TRAY_ERROR, L"Mirelo\r\nホットキー登録エラー"},
        {"a range's key not registered, while a saved file is shown",
         [](TrayTipState& s) {
             s.SavedIconShown = true;
             s.Continuous = true;
             s.RangeHotKeyError = true;
             s.RangeHotKeyErrorLine = L"範囲ごとのホットキー登録エラー";
         },
         IDI_TRAY_ERROR,
         L"Mirelo\r\nCtrl + Shift + F12\r\nデスクトップ全体\r\n連写 30ミリ秒\r\n"
         L"範囲ごとのホットキー登録エラー"},
        {"a range's key not registered, each time asked for a region",
         [](TrayTipState& s) {
             s.ScreenShotRange = RANGE_ASK_EACH_TIME;
             s.RangeHotKeyError = true;
             s.RangeHotKeyErrorLine = L"E";
         },
         IDI_TRAY_ERROR, L"Mirelo\r\nCtrl + Shift + F12\r\nその都度範囲を指定\r\nE"},
        {"a range's key not registered, the next press sets the range",
         [](TrayTipState& s) {
             s.SetRangeOnNextHotKey = true;
             s.RangeHotKeyError = true;
             s.RangeHotKeyErrorLine = L"E";
         },
         IDI_TRAY_ERROR, L"Mirelo\r\nCtrl + Shift + F12\r\n範囲を設定する\r\nE"},
        {"the main hotkey's error says it all",
         [](TrayTipState& s) {
             s.HotKeyRegistered = false;
             s.RangeHotKeyError = true;
             s.RangeHotKeyErrorLine = L"E";
         },
         IDI_TRAY_ERROR, L"Mirelo\r\nホットキー登録エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayTipState state = DefaultState();
        c.change(state);
        TrayTip tip = ComposeTrayTip(state);
        EXPECT_EQ(tip.IconId, c.icon);
        EXPECT_EQ(tip.Text, c.text);
    }
}

TEST(TrayTip, ResourceNumbersOfTheIcons) {
    EXPECT_EQ(IDI_TRAY_ERROR, 129);
    EXPECT_EQ(IDI_TRAY_SAVED, 323);
    EXPECT_EQ(IDI_TRAY_NORMAL, 326);
}

TEST(TrayTipCut, LongHotKeyNameIsCutWithoutSplittingASurrogatePair) {
    const size_t head = std::wstring(L"Mirelo\r\n").size();
    struct Case {
        const char* name;
        size_t lettersBeforePair;  // letters of the name before one surrogate pair
        size_t expectedLength;
    };
    const Case cases[] = {
        // The pair's first half would be unit 127: it goes, and the pair with it.
        {"pair straddles the end", TRAY_TIP_MAX_UNITS - 1 - head, TRAY_TIP_MAX_UNITS - 1},
        // The pair ends exactly at unit 127: it stays whole.
        {"pair ends at the end", TRAY_TIP_MAX_UNITS - 2 - head, TRAY_TIP_MAX_UNITS},
        // The cut falls on plain letters after the pair.
        {"pair well inside", 10, TRAY_TIP_MAX_UNITS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayTipState state = DefaultState();
        state.HotKeyName =
            std::wstring(c.lettersBeforePair, L'K') + SMILE_PAIR + std::wstring(200, L'x');
        TrayTip tip = ComposeTrayTip(state);
        ASSERT_GT(tip.Text.size(), TRAY_TIP_MAX_UNITS);

        std::wstring cut = CutToUtf16Units(tip.Text, TRAY_TIP_MAX_UNITS);
        EXPECT_EQ(cut.size(), c.expectedLength);
        EXPECT_EQ(cut, tip.Text.substr(0, c.expectedLength));
        auto last = static_cast<uint32_t>(cut.back());
        EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "ends in half a pair";
    }
}

TEST(TrayTipCut, TextsThatFitStayAsTheyAre) {
    const std::wstring cases[] = {
        L"",
        L"Mirelo\r\nCtrl + Shift + F12\r\nデスクトップ全体",
        std::wstring(TRAY_TIP_MAX_UNITS, L'a'),
        std::wstring(TRAY_TIP_MAX_UNITS - 2, L'a') + SMILE_PAIR,
    };
    for (const std::wstring& text : cases) {
        EXPECT_EQ(CutToUtf16Units(text, TRAY_TIP_MAX_UNITS), text);
    }
    EXPECT_EQ(CutToUtf16Units(std::wstring(300, L'b'), BALLOON_TEXT_MAX_UNITS).size(),
              BALLOON_TEXT_MAX_UNITS);
}
