#pragma once
// The frame's private window messages and notice codes, which the capture worker, the encoder
// jobs, a series' end and the region overlay post to it, declared once below the frame so that
// what posts them needs nothing of the frame's folder. The frame's class name is public, so any
// program on the desktop may post these with values of its own: none of them carries a pointer,
// and the frame acts only on values it handed out itself.

#include <cstdint>

constexpr uint32_t WM_APP_BASE = 0x8000;                // WM_APP
constexpr uint32_t WM_TRAY_NOTIFY = WM_APP_BASE + 100;  // 32868, the tray icon's callback
// 32869, wParam = a notice code; any other value shows nothing.
constexpr uint32_t WM_APP_NOTICE = WM_APP_BASE + 101;
// 32870, look: files were made whole. The frame takes them, and those of them that are for the
// clipboard, from its queue of saved shots; wParam and lParam are 0 and not read.
constexpr uint32_t WM_SHOT_SAVED = WM_APP_BASE + 102;
// 32871, look: the region overlay has closed and left its choice in the frame's slot. wParam =
// the overlay's mode, which must be that of the overlay the frame opened; lParam is 0 and not
// read.
constexpr uint32_t WM_REGION_CHOSEN = WM_APP_BASE + 103;
// 32872, wParam = the number of a continuous series for the clipboard, all of whose shots are
// saved or have failed. A number of no series the frame keeps a shot of changes nothing.
constexpr uint32_t WM_SERIES_ENDED = WM_APP_BASE + 104;
// 32873, look: the capture of a press (a hotkey press, the start of a series) has been copied,
// so the notices held back while it was made may show; wParam and lParam are 0 and not read.
constexpr uint32_t WM_SCREEN_COPIED = WM_APP_BASE + 105;

constexpr int32_t NOTICE_ACTIVATE_WINDOW = 1;
constexpr int32_t NOTICE_SAVE_FAILED = 2;
constexpr int32_t NOTICE_SET_RANGE = 3;
constexpr int32_t NOTICE_IN_TRAY = 4;
// 5 is not used: it has always been a code that shows nothing.
constexpr int32_t NOTICE_CLIPBOARD_FAILED = 6;

constexpr int32_t COVER_MODE_SET_PRESET = 0;
constexpr int32_t COVER_MODE_SHOOT = 1;
