// What a press of one of the program's hotkeys means in each state: which range a hotkey's
// identifier stands for, what the press does, the warning before a shot that finds nothing and
// the keys a series started by the press watches.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "capture/frame_messages.h"
#include "hotkey/hotkey_press.h"
#include "settings/settings.h"
#include "tray/hotkey_ids.h"

namespace {

// Spells out the action for the failure message of the press table below. The switch has no
// default, so a compiler that warns of unhandled enumerators can point here when an action is
// added.
const char* ActionName(PressAction action) {
    switch (action) {
        case PressAction::Nothing:
            return "nothing";
        case PressAction::SetPreset:
            return "set preset";
        case PressAction::ChooseRegion:
            return "choose region";
        case PressAction::Shot:
            return "shot";
        case PressAction::Series:
            return "series";
    }
    // Reached only by a value outside the cases above; without it such a value would run off the
    // function's end, which is undefined behaviour.
    return "?";
}

}  // namespace

// Takes each range to its identifier and back again. Were two ranges to share an identifier, or
// one to equal the main hotkey's, a press could not be traced to the key that caused it.
TEST(HotKeyIds, EachRangeHasAnIdentifierOfItsOwnBesideTheMainHotKey) {
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        const int id = RangeHotKeyId(range);
        EXPECT_NE(id, HOTKEY_ID) << range;
        EXPECT_EQ(RangeOfHotKeyId(id), std::optional<int32_t>(range));
        // Comparing only with the smaller ranges checks each pair once: range 2 is held against 0
        // and 1, and range 0 against none.
        for (int32_t other = 0; other < range; ++other) {
            EXPECT_NE(RangeHotKeyId(other), id);
        }
    }
    // None of these belongs to a range, not even the identifier worked out for the index just past
    // the last one. The press decision treats such an identifier as the main hotkey's, as two rows
    // of its table expect.
    for (int id : {HOTKEY_ID, 0, -1, RangeHotKeyId(RANGE_COUNT), INT_MIN, INT_MAX}) {
        EXPECT_EQ(RangeOfHotKeyId(id), std::nullopt) << id;
    }
}

// The rows fix an order of precedence. A running series, an open overlay or a begun shutdown gives
// Nothing, even with the preset waiting to be set. Next, the main key sets the preset if that is
// due, while a range key ignores it. Asking for a region then wins over continuous mode, which
// turns the remaining shots into a series. Every Nothing row expects RANGE_DESKTOP, even for the
// region's or the preset's key, so an ignored press does not report its key's range.
TEST(HotKeyPress, EachKeyTakesItsRangeAndOnlyTheMainOneSetsThePreset) {
    const int MAIN = HOTKEY_ID;
    auto key = [](int32_t range) { return RangeHotKeyId(range); };
    using A = PressAction;
    struct Case {
        std::string name;
        // Filled by position, with four bools side by side: swapping two of them in the struct
        // would still compile and silently change what the rows mean.
        HotKeyPressState state;
        HotKeyPress expected;
    };
    // (id, series running, overlay open, shutting down, set range next, menu range, continuous)
    const Case cases[] = {
        {"main, desktop",
         {MAIN, false, false, false, false, RANGE_DESKTOP, false},
         {A::Shot, RANGE_DESKTOP}},
        {"main, active window, continuous",
         {MAIN, false, false, false, false, RANGE_ACTIVE_WINDOW, true},
         {A::Series, RANGE_ACTIVE_WINDOW}},
        {"main, ask each time, continuous",
         {MAIN, false, false, false, false, RANGE_ASK_EACH_TIME, true},
         {A::ChooseRegion, RANGE_ASK_EACH_TIME}},
        {"main, the next press sets the preset",
         {MAIN, false, false, false, true, RANGE_DESKTOP, true},
         {A::SetPreset, RANGE_DESKTOP}},
        {"main, a range the program does not know",
         {MAIN, false, false, false, false, 9, false},
         {A::Shot, 9}},
        {"another identifier is the main hotkey's",
         {0, false, false, false, false, 1, false},
         {A::Shot, 1}},
        {"an identifier past the ranges'",
         {RangeHotKeyId(RANGE_COUNT), false, false, false, true, 2, false},
         {A::SetPreset, 2}},
        {"desktop key, menu on the preset",
         {key(RANGE_DESKTOP), false, false, false, false, RANGE_PRESET, false},
         {A::Shot, RANGE_DESKTOP}},
        {"monitor key, menu on the active window",
         {key(RANGE_CURSOR_MONITOR), false, false, false, false, RANGE_ACTIVE_WINDOW, false},
         {A::Shot, RANGE_CURSOR_MONITOR}},
        {"window key, menu asking each time",
         {key(RANGE_ACTIVE_WINDOW), false, false, false, false, RANGE_ASK_EACH_TIME, false},
         {A::Shot, RANGE_ACTIVE_WINDOW}},
        {"region key, menu on the desktop",
         {key(RANGE_ASK_EACH_TIME), false, false, false, false, RANGE_DESKTOP, false},
         {A::ChooseRegion, RANGE_ASK_EACH_TIME}},
        {"region key in continuous mode: no series",
         {key(RANGE_ASK_EACH_TIME), false, false, false, false, RANGE_DESKTOP, true},
         {A::ChooseRegion, RANGE_ASK_EACH_TIME}},
        {"preset key, menu on the desktop",
         {key(RANGE_PRESET), false, false, false, false, RANGE_DESKTOP, false},
         {A::Shot, RANGE_PRESET}},
        {"preset key in continuous mode, menu asking each time",
         {key(RANGE_PRESET), false, false, false, false, RANGE_ASK_EACH_TIME, true},
         {A::Series, RANGE_PRESET}},
        {"a range key while the next press sets the preset",
         {key(RANGE_CURSOR_MONITOR), false, false, false, true, RANGE_PRESET, false},
         {A::Shot, RANGE_CURSOR_MONITOR}},
        {"main during a series",
         {MAIN, true, false, false, false, RANGE_DESKTOP, true},
         {A::Nothing, RANGE_DESKTOP}},
        {"a range key during a series",
         {key(RANGE_DESKTOP), true, false, false, false, RANGE_DESKTOP, true},
         {A::Nothing, RANGE_DESKTOP}},
        {"a range key while the overlay is open",
         {key(RANGE_ASK_EACH_TIME), false, true, false, false, RANGE_DESKTOP, false},
         {A::Nothing, RANGE_DESKTOP}},
        {"main while the overlay is open, with the preset to set",
         {MAIN, false, true, false, true, RANGE_DESKTOP, false},
         {A::Nothing, RANGE_DESKTOP}},
        {"a range key after the shutdown began",
         {key(RANGE_PRESET), false, false, true, false, RANGE_DESKTOP, false},
         {A::Nothing, RANGE_DESKTOP}},
    };
    for (const Case& c : cases) {
        const HotKeyPress press = DecideHotKeyPress(c.state);
        EXPECT_EQ(press, c.expected)
            << c.name << ": " << ActionName(press.Action) << " " << press.Range;
    }
}

// Only the flag that belongs to the range counts: the visible foreground window for the active
// window, the preset's place on screen for the preset. Zero means no warning, which is also the
// answer for an unknown range such as 9.
TEST(HotKeyPress, AShotWarnsWhenItsRangeHasNothingToCapture) {
    struct Case {
        int32_t range;
        bool foregroundVisible;
        bool presetOnScreen;
        int32_t notice;
    };
    // The first four rows give the two flags opposite values, so that reading the wrong one fails:
    // the first row would then yield 0 instead of NOTICE_ACTIVATE_WINDOW.
    const Case cases[] = {
        {RANGE_ACTIVE_WINDOW, false, true, NOTICE_ACTIVATE_WINDOW},
        {RANGE_ACTIVE_WINDOW, true, false, 0},
        {RANGE_PRESET, true, false, NOTICE_SET_RANGE},
        {RANGE_PRESET, false, true, 0},
        {RANGE_DESKTOP, false, false, 0},
        {RANGE_CURSOR_MONITOR, false, false, 0},
        {9, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PressWarning(c.range, c.foregroundVisible, c.presetOnScreen), c.notice)
            << c.range << " " << c.foregroundVisible << " " << c.presetOnScreen;
    }
}

// The keys come from the main pair or from the range's own entry, depending on the identifier,
// while the interval is one setting shared by all.
TEST(HotKeyPress, ASeriesWatchesTheKeysOfTheHotKeyThatStartedIt) {
    Settings settings;
    settings.ContinuousInerval = 45;
    // The main pair and the two range entries differ in both modifiers and key, so a lookup that
    // lands on the wrong hotkey shows in either check.
    settings.HotKeyModifier = 6;
    settings.HotKeyVKey = 123;
    settings.RangeHotKeys[RANGE_PRESET] = {L"Alt + F11", 1, 122};
    settings.RangeHotKeys[RANGE_DESKTOP] = {L"Shift + A", 4, 65};
    struct Case {
        int id;
        int32_t modifiers;
        int32_t key;
    };
    // Identifier 0 belongs to no range and so falls back to the main hotkey's keys, 6 and 123, in
    // line with how a press with that identifier is decided.
    const Case cases[] = {
        {HOTKEY_ID, 6, 123},
        {RangeHotKeyId(RANGE_PRESET), 1, 122},
        {RangeHotKeyId(RANGE_DESKTOP), 4, 65},
        {0, 6, 123},
    };
    for (const Case& c : cases) {
        const HeldKeySettings held = HeldKeySettingsFor(settings, c.id);
        EXPECT_EQ(held.IntervalMilliseconds, 45u) << c.id;
        EXPECT_EQ(held.Modifiers, c.modifiers) << c.id;
        EXPECT_EQ(held.VirtualKey, c.key) << c.id;
    }
}
