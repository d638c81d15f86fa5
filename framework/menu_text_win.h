#pragma once
// The text of a menu item found by its command, in the menu or any popup of it.

#include <windows.h>

#include <string>

namespace fw {

// The whole text, the part after a tab included; empty when there is no such item.
inline std::wstring MenuItemText(HMENU menu, UINT command) {
    const int length = ::GetMenuStringW(menu, command, nullptr, 0, MF_BYCOMMAND);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetMenuStringW(menu, command, text.data(), length + 1, MF_BYCOMMAND);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

}  // namespace fw
