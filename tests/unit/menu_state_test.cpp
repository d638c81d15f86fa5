#include <gtest/gtest.h>

#include <vector>

#include "resources/resource.h"
#include "settings/settings.h"
#include "tray/menu_state.h"

namespace {

MenuItemState Find(const std::vector<MenuItemState>& states, uint32_t command) {
    for (const MenuItemState& s : states) {
        if (s.Command == command) {
            return s;
        }
    }
    ADD_FAILURE() << "no state for command " << command;
    return {};
}

const uint32_t RANGE_COMMANDS[] = {ID_RANGE_DESKTOP, ID_RANGE_CURSOR_MONITOR,
                                   ID_RANGE_ACTIVE_WINDOW, ID_RANGE_ASK_EACH_TIME, ID_RANGE_PRESET};

}  // namespace

TEST(TrayMenuState, ExactlyTheCurrentRangeCarriesTheRadioMark) {
    for (int32_t range = RANGE_DESKTOP; range <= RANGE_PRESET; ++range) {
        SCOPED_TRACE(range);
        MenuStateInput input;
        input.ScreenShotRange = range;
        input.PresetVisible = true;
        auto states = TrayMenuStates(input);
        for (int32_t other = RANGE_DESKTOP; other <= RANGE_PRESET; ++other) {
            MenuItemState s = Find(states, RANGE_COMMANDS[other]);
            EXPECT_TRUE(s.Enabled);
            EXPECT_EQ(s.Mark, other == range ? MenuMark::Radio : MenuMark::None);
        }
    }
}

TEST(TrayMenuState, UnknownStoredRangeMarksNoRange) {
    MenuStateInput input;
    input.ScreenShotRange = 7;
    auto states = TrayMenuStates(input);
    for (uint32_t command : RANGE_COMMANDS) {
        EXPECT_EQ(Find(states, command).Mark, MenuMark::None);
    }
}

TEST(TrayMenuState, PresetItemIsEnabledOnlyWhenTheRegionIsOnScreen) {
    struct Case {
        bool visible;
        int32_t range;
        bool enabled;
        MenuMark mark;
    };
    const Case cases[] = {
        {false, RANGE_DESKTOP, false, MenuMark::None},
        {true, RANGE_DESKTOP, true, MenuMark::None},
        // A stored preset range whose region went off screen: marked, but grey.
        {false, RANGE_PRESET, false, MenuMark::Radio},
        {true, RANGE_PRESET, true, MenuMark::Radio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << " " << c.range);
        MenuStateInput input;
        input.PresetVisible = c.visible;
        input.ScreenShotRange = c.range;
        MenuItemState s = Find(TrayMenuStates(input), ID_RANGE_PRESET);
        EXPECT_EQ(s.Enabled, c.enabled);
        EXPECT_EQ(s.Mark, c.mark);
    }
}

TEST(TrayMenuState, ContinuousIsGreyAndUncheckedWhileEachShotAsksForItsRegion) {
    struct Case {
        int32_t range;
        bool continuous;
        bool enabled;
        MenuMark mark;
    };
    const Case cases[] = {
        {RANGE_DESKTOP, false, true, MenuMark::None},
        {RANGE_DESKTOP, true, true, MenuMark::Check},
        {RANGE_CURSOR_MONITOR, true, true, MenuMark::Check},
        {RANGE_ACTIVE_WINDOW, true, true, MenuMark::Check},
        {RANGE_PRESET, true, true, MenuMark::Check},
        {RANGE_ASK_EACH_TIME, true, false, MenuMark::None},
        {RANGE_ASK_EACH_TIME, false, false, MenuMark::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.continuous);
        MenuStateInput input;
        input.ScreenShotRange = c.range;
        input.Continuous = c.continuous;
        MenuItemState s = Find(TrayMenuStates(input), ID_CONTINUOUS);
        EXPECT_EQ(s.Enabled, c.enabled);
        EXPECT_EQ(s.Mark, c.mark);
    }
}

TEST(TrayMenuState, NextHotKeyCheckAndSaveFolderFollowTheirFlags) {
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        MenuStateInput input;
        input.SetRangeOnNextHotKey = flag;
        input.SaveFolderIsDirectory = flag;
        auto states = TrayMenuStates(input);

        MenuItemState next = Find(states, ID_SET_RANGE_NEXT_HOTKEY);
        EXPECT_TRUE(next.Enabled);
        EXPECT_EQ(next.Mark, flag ? MenuMark::Check : MenuMark::None);

        MenuItemState folder = Find(states, ID_OPEN_SAVE_FOLDER);
        EXPECT_EQ(folder.Enabled, flag);
        EXPECT_EQ(folder.Mark, MenuMark::None);
    }
}

TEST(TrayMenuState, ItemsWithoutUpdateRulesAreLeftAlone) {
    MenuStateInput input;
    for (const MenuItemState& s : TrayMenuStates(input)) {
        EXPECT_NE(s.Command, static_cast<uint32_t>(ID_SET_RANGE_NOW));
        EXPECT_NE(s.Command, static_cast<uint32_t>(ID_SETTINGS));
        EXPECT_NE(s.Command, static_cast<uint32_t>(ID_EXIT));
    }
}

TEST(TrayMenuState, ClipboardItemIsAlwaysEnabledAndCheckedWhenTheSettingIsOn) {
    struct Case {
        int32_t range;
        bool copy;
        bool continuous;
    };
    // Unlike continuous mode it stays usable while each shot asks for its region, and it never
    // changes the continuous item beside it.
    const Case cases[] = {
        {RANGE_DESKTOP, false, false},
        {RANGE_DESKTOP, true, false},
        {RANGE_DESKTOP, true, true},
        {RANGE_ASK_EACH_TIME, true, true},
        {RANGE_ASK_EACH_TIME, false, false},
        {RANGE_PRESET, true, false},
        {9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.copy << " " << c.continuous);
        MenuStateInput input;
        input.ScreenShotRange = c.range;
        input.CopyToClipboard = c.copy;
        input.Continuous = c.continuous;
        const auto states = TrayMenuStates(input);
        MenuItemState s = Find(states, ID_COPY_TO_CLIPBOARD);
        EXPECT_TRUE(s.Enabled);
        EXPECT_EQ(s.Mark, c.copy ? MenuMark::Check : MenuMark::None);

        MenuStateInput without = input;
        without.CopyToClipboard = !c.copy;
        EXPECT_EQ(Find(TrayMenuStates(without), ID_CONTINUOUS), Find(states, ID_CONTINUOUS));
    }
}

TEST(TrayMenuState, EachRangeItemShowsItsRangesKeyAndNoOtherItemShowsOne) {
    MenuStateInput input;
    input.RangeHotKeyNames[RANGE_ACTIVE_WINDOW] = L"Alt + F12";
    input.RangeHotKeyNames[RANGE_PRESET] = L"Alt + F11";
    // The preset item is grey without a region: its key still shows.
    input.PresetVisible = false;
    const auto states = TrayMenuStates(input);
    for (int32_t range = RANGE_DESKTOP; range <= RANGE_PRESET; ++range) {
        EXPECT_EQ(Find(states, RANGE_COMMANDS[range]).KeyText, input.RangeHotKeyNames[range])
            << range;
    }
    for (const MenuItemState& s : states) {
        bool rangeItem = false;
        for (uint32_t command : RANGE_COMMANDS) {
            rangeItem = rangeItem || command == s.Command;
        }
        if (!rangeItem) {
            EXPECT_TRUE(s.KeyText.empty()) << s.Command;
        }
    }
}
