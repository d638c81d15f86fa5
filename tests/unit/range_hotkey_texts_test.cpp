// The texts about the keys of the ranges: values put into the resources' texts, the notice of
// the keys that could not be registered, and the menu item that names each range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/placeholder_text.h"
#include "dialogs/range_items.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "tray/range_hotkey_notice.h"

// A number without a value, like %2 with one value given, leaves nothing behind, while a % that is
// not followed by a digit from 1 up stays as it is. Values go in unread, so a %2 inside one is not
// filled in turn.
TEST(PlaceholderText, EachNumberTakesItsValue) {
    struct Case {
        std::wstring format;
        std::vector<std::wstring> values;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"ホットキー「%1」（%2）の登録ができません。",
         {L"Alt + F11", L"設定された範囲"},
         L"ホットキー「Alt + F11」（設定された範囲）の登録ができません。"},
        {L"%2 then %1", {L"a", L"b"}, L"b then a"},
        {L"%1%1", {L"x"}, L"xx"},
        {L"no value for %2.", {L"a"}, L"no value for ."},
        {L"100% and %0 and %a stay; so does a % at the end %",
         {L"a"},
         L"100% and %0 and %a stay; so does a % at the end %"},
        {L"a value is not read again: %1", {L"%2"}, L"a value is not read again: %2"},
        {L"", {L"a"}, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillPlaceholders(c.format, c.values), c.expected);
    }
}

TEST(RangeHotKeyNotice, OneLineNamesEachKeyWithItsRange) {
    const std::wstring format = L"ホットキー「%1」（%2）の登録ができません。";
    // Without failed keys the text is empty, which a caller can take as nothing to tell.
    EXPECT_EQ(RangeHotKeyNotice(format, {}), L"");
    EXPECT_EQ(RangeHotKeyNotice(format, {{L"Alt + F11", L"設定された範囲"}}),
              L"ホットキー「Alt + F11」（設定された範囲）の登録ができません。");
    // Lines keep the order in which the keys are given, with a line break between them and none
    // after the last.
    EXPECT_EQ(RangeHotKeyNotice(format, {{L"Alt + F12", L"アクティブウィンドウ"},
                                         {L"Alt + F11", L"設定された範囲"}}),
              L"ホットキー「Alt + F12」（アクティブウィンドウ）の登録ができません。\n"
              L"ホットキー「Alt + F11」（設定された範囲）の登録ができません。");
}

TEST(RangeItems, EachRangeHasTheCommandOfItsMenuItem) {
    // Indexed by the number of the range, so the entries must stand in the order of those numbers.
    const uint32_t commands[RANGE_COUNT] = {ID_RANGE_DESKTOP, ID_RANGE_CURSOR_MONITOR,
                                            ID_RANGE_ACTIVE_WINDOW, ID_RANGE_ASK_EACH_TIME,
                                            ID_RANGE_PRESET};
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        EXPECT_EQ(RangeMenuCommand(range), commands[range]);
        EXPECT_EQ(RangeOfMenuCommand(commands[range]), std::optional<int32_t>(range));
    }
    // A number that is no range gives 0, and the loop below shows that 0 leads back to no range.
    EXPECT_EQ(RangeMenuCommand(RANGE_COUNT), 0u);
    EXPECT_EQ(RangeMenuCommand(-1), 0u);
    for (uint32_t command :
         {0u, static_cast<uint32_t>(ID_SETTINGS), static_cast<uint32_t>(ID_RANGE_HOTKEYS)}) {
        EXPECT_EQ(RangeOfMenuCommand(command), std::nullopt) << command;
    }
}
