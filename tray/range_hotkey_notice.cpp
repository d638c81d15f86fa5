#include "tray/range_hotkey_notice.h"

#include "dialogs/placeholder_text.h"

std::wstring RangeHotKeyNotice(const std::wstring& lineFormat,
                               const std::vector<RefusedRangeKey>& keys) {
    std::wstring text;
    for (const RefusedRangeKey& key : keys) {
        if (!text.empty()) {
            text += L'\n';
        }
        text += FillPlaceholders(lineFormat, {key.KeyName, key.RangeName});
    }
    return text;
}
