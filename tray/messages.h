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
// The first attempt to open the clipboard at once and then one every 50 ms, about half a second
// in all: a program holds the clipboard open only while it reads or writes it, and a paste the
// user makes right after the shot should find the shot there.
constexpr int CLIPBOARD_ATTEMPTS = 11;
constexpr unsigned CLIPBOARD_RETRY_MILLISECONDS = 50;
