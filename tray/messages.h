#pragma once
// The program's private window messages, notice codes and fixed identifiers, declared once.

#include <cstdint>

constexpr uint32_t WM_APP_BASE = 0x8000;                // WM_APP
constexpr uint32_t WM_TRAY_NOTIFY = WM_APP_BASE + 100;  // 32868, the tray icon's callback
constexpr uint32_t WM_APP_NOTICE = WM_APP_BASE + 101;   // 32869, wParam = a notice code
// 32870, a file was written; lParam = a SavedShot* when the shot is for the clipboard, which the
// frame then owns, else 0.
constexpr uint32_t WM_SHOT_SAVED = WM_APP_BASE + 102;
constexpr uint32_t WM_REGION_CHOSEN = WM_APP_BASE + 103;  // 32871, lParam = RegionChoice*
// 32872, wParam = the number of a continuous series for the clipboard, all of whose shots are
// saved or have failed.
constexpr uint32_t WM_SERIES_ENDED = WM_APP_BASE + 104;

constexpr int32_t NOTICE_ACTIVATE_WINDOW = 1;
constexpr int32_t NOTICE_SAVE_FAILED = 2;
constexpr int32_t NOTICE_SET_RANGE = 3;
constexpr int32_t NOTICE_IN_TRAY = 4;
// 5 is not used: it has always been a code that shows nothing.
constexpr int32_t NOTICE_CLIPBOARD_FAILED = 6;

constexpr int32_t COVER_MODE_SET_PRESET = 0;
constexpr int32_t COVER_MODE_SHOOT = 1;

constexpr int HOTKEY_ID = 1;
constexpr unsigned TRAY_ICON_ID = 1;
constexpr unsigned SAVED_ICON_TIMER = 100;
constexpr unsigned SAVED_ICON_MILLISECONDS = 100;
constexpr unsigned CLIPBOARD_RETRY_TIMER = 101;
// The first attempt to open the clipboard at once and then one every 50 ms, about half a second
// in all: a program holds the clipboard open only while it reads or writes it, and a paste the
// user makes right after the shot should find the shot there.
constexpr int CLIPBOARD_ATTEMPTS = 11;
constexpr unsigned CLIPBOARD_RETRY_MILLISECONDS = 50;
