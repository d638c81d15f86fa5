#pragma once
// The notification-area structure as every tray call uses it: zero-filled, sized up to and
// including guidItem, with the frame's window and the one icon identifier.

#include <windows.h>
#include <shellapi.h>

#include "tray/messages.h"

constexpr DWORD NOTIFY_ICON_DATA_SIZE = NOTIFYICONDATAW_V3_SIZE;
static_assert(sizeof(void*) != 8 || NOTIFY_ICON_DATA_SIZE == 968);

inline NOTIFYICONDATAW NewNotifyIconData(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFY_ICON_DATA_SIZE;
    data.hWnd = window;
    data.uID = TRAY_ICON_ID;
    return data;
}
