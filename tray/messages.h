#pragma once
// The program's private window messages, notice codes and fixed identifiers, declared once.
// The messages that the workers and the overlay post to the frame live below it.

#include <cstdint>

#include "capture/frame_messages.h"
#include "tray/hotkey_ids.h"

constexpr unsigned TRAY_ICON_ID = 1;
constexpr unsigned SAVED_ICON_TIMER = 100;
constexpr unsigned SAVED_ICON_MILLISECONDS = 100;
constexpr unsigned CLIPBOARD_RETRY_TIMER = 101;
// Lets the notices that waited for a capture show, should its copy never be reported.
constexpr unsigned NOTICE_HOLD_TIMER = 102;
constexpr unsigned NOTICE_HOLD_MILLISECONDS = 2000;
// Opens the region overlay once the program's notice has left the screen.
constexpr unsigned COVER_OPEN_TIMER = 103;
// How long the shell takes to get a balloon that the program took down off the screen. Wine
// destroys the balloon's window within the call and the windows under it have painted again
// 5 to 9 ms after the call began (measured, 15 times each, under a window of the program's and
// over the desktop). Windows documents no time for it; Windows 10 and 11 show the balloon as a
// toast, which slides away rather than vanishing: the wait leaves it a third of a second.
constexpr unsigned NOTICE_GONE_MILLISECONDS = 300;
// The first attempt to open the clipboard at once and then one every 50 ms, about half a second
// in all: a program holds the clipboard open only while it reads or writes it, and a paste the
// user makes right after the shot should find the shot there.
constexpr int CLIPBOARD_ATTEMPTS = 11;
constexpr unsigned CLIPBOARD_RETRY_MILLISECONDS = 50;
