#pragma once
// What the settings dialogs ask of the window that holds the program's hotkeys (the main
// frame): whether the main hotkey and the key of each range are registered, to let go of them
// while the user presses a new key, and to register the ones in the settings again. The dialogs
// are handed a way to find that window, not the window itself: the frame can be closed from a
// nested message loop while a dialog is open, and the dialog must then leave it alone.

#include <cstdint>

enum class RangeHotKeyState {
    None,           // the range has no key
    Registered,     // its key takes shots
    NotRegistered,  // its key is another program's, the system's, or one of the program's own
};

class HotKeyOwner {
  public:
    virtual bool IsHotKeyRegistered() const = 0;
    virtual RangeHotKeyState RangeHotKeyStateOf(int32_t range) const = 0;
    // Unregisters every hotkey of the program, so that the keys the user presses reach the
    // input control instead of taking a shot; what the tray shows stays as it is until the
    // hotkeys are registered again.
    virtual void ReleaseHotKey() = 0;
    // Registers the settings' hotkeys, the main one and those of the ranges, and shows in the
    // tray whether that worked.
    virtual void RegisterHotKeyAgain() = 0;

  protected:
    ~HotKeyOwner() = default;
};

// The hotkey's owner as it is at the moment of the call; null once it has gone.
using HotKeyOwnerLookup = HotKeyOwner* (*)();
