#pragma once
// The program's private window messages, notice codes and fixed identifiers, declared once.

#include <cstdint>

constexpr uint32_t WM_APP_BASE = 0x8000;                  // WM_APP
constexpr uint32_t WM_TRAY_NOTIFY = WM_APP_BASE + 100;    // 32868, the tray icon's callback
constexpr uint32_t WM_APP_NOTICE = WM_APP_BASE + 101;     // 32869, wParam = a notice code
constexpr uint32_t WM_SHOT_SAVED = WM_APP_BASE + 102;     // 32870, a file was written
constexpr uint32_t WM_REGION_CHOSEN = WM_APP_BASE + 103;  // 32871, lParam = RegionChoice*

constexpr int32_t NOTICE_ACTIVATE_WINDOW = 1;
constexpr int32_t NOTICE_SAVE_FAILED = 2;
constexpr int32_t NOTICE_SET_RANGE = 3;
constexpr int32_t NOTICE_IN_TRAY = 4;

constexpr int32_t COVER_MODE_SET_PRESET = 0;
constexpr int32_t COVER_MODE_SHOOT = 1;

constexpr int HOTKEY_ID = 1;
constexpr unsigned TRAY_ICON_ID = 1;
constexpr unsigned SAVED_ICON_TIMER = 100;
constexpr unsigned SAVED_ICON_MILLISECONDS = 100;
