#include "dialogs/range_items_win.h"

#include <windows.h>

#include "dialogs/range_items.h"
#include "framework/menu_text_win.h"
#include "framework/unique_handle_win.h"
#include "resources/resource.h"

std::wstring RangeMenuText(int32_t range) {
    const uint32_t command = RangeMenuCommand(range);
    if (command == 0) {
        return {};
    }
    fw::UniqueMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    if (!menu) {
        return {};
    }
    // The items stand in the menu's first popup, which the search goes through.
    const std::wstring text = fw::MenuItemText(menu.Get(), command);
    return text.substr(0, text.find(L'\t'));
}
