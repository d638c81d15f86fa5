#pragma once
// The notice of the range keys that could not be registered: one line a key, naming the key and
// its range.

#include <string>
#include <vector>

struct RefusedRangeKey {
    std::wstring KeyName;
    std::wstring RangeName;
};

// lineFormat's %1 is the key's name, %2 its range's; the lines are joined with line breaks.
std::wstring RangeHotKeyNotice(const std::wstring& lineFormat,
                               const std::vector<RefusedRangeKey>& keys);
