#pragma once
// The tray menu's item of each range: the dialogs name a range as that item does.

#include <cstdint>
#include <optional>

// The command of the range's menu item; 0 for a value that is no range.
uint32_t RangeMenuCommand(int32_t range);
// The range of a menu command; nothing for a command that is no range's.
std::optional<int32_t> RangeOfMenuCommand(uint32_t command);
