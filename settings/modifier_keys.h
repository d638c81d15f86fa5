#pragma once
// The hotkey's modifiers as the program stores and registers them, and the keys that hold them.

#include <cstdint>

// RegisterHotKey modifier flags (MOD_*), as HotKeyModifier stores them.
constexpr int32_t HOTKEY_MOD_ALT = 0x0001;
constexpr int32_t HOTKEY_MOD_CONTROL = 0x0002;
constexpr int32_t HOTKEY_MOD_SHIFT = 0x0004;

// The generic virtual keys of the modifiers, for the left or the right key alike.
constexpr int32_t HOTKEY_VK_SHIFT = 0x10;
constexpr int32_t HOTKEY_VK_CONTROL = 0x11;
constexpr int32_t HOTKEY_VK_MENU = 0x12;
