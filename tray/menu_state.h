#pragma once
// The enabled states and marks of the tray menu's items, decided from the settings at the
// moment the menu opens. Items not listed stay enabled and unmarked.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

enum class MenuMark { None, Radio, Check };

struct MenuItemState {
    uint32_t Command = 0;
    bool Enabled = true;
    MenuMark Mark = MenuMark::None;
    // A key shown beside the item's text, as menus show the keys of their commands; empty for
    // none.
    std::wstring KeyText;

    friend bool operator==(const MenuItemState&, const MenuItemState&) = default;
};

struct MenuStateInput {
    int32_t ScreenShotRange = 0;
    // The preset region is not empty and some monitor shows part of it.
    bool PresetVisible = false;
    bool SetRangeOnNextHotKey = false;
    bool Continuous = false;
    bool CopyToClipboard = false;
    // The save folder names an existing directory.
    bool SaveFolderIsDirectory = false;
    // By range value, the name of the range's own hotkey; empty for none.
    std::array<std::wstring, RANGE_COUNT> RangeHotKeyNames;
};

// One entry per item that has a state of its own, in menu order.
std::vector<MenuItemState> TrayMenuStates(const MenuStateInput& input);
