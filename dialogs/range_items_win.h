#pragma once
// The name of a range as the tray menu's item shows it, read from the menu's resource.

#include <cstdint>
#include <string>

// The item's text without a key shown beside it; empty for a value that is no range.
std::wstring RangeMenuText(int32_t range);
