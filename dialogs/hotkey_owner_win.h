#pragma once
// What the settings dialog asks of the window that holds the program's hotkey (the main frame):
// whether the hotkey is registered, to let go of it while the user presses a new one, and to
// register the one in the settings again. The dialog is handed a way to find that window, not
// the window itself: the frame can be closed from a nested message loop while the dialog is
// open, and the dialog must then leave it alone.

class HotKeyOwner {
  public:
    virtual bool IsHotKeyRegistered() const = 0;
    // Unregisters the hotkey, so that the keys the user presses reach the input control instead
    // of taking a shot; what the tray shows stays as it is until the hotkey is registered again.
    virtual void ReleaseHotKey() = 0;
    // Registers the settings' hotkey and shows in the tray whether that worked.
    virtual void RegisterHotKeyAgain() = 0;

  protected:
    ~HotKeyOwner() = default;
};

// The hotkey's owner as it is at the moment of the call; null once it has gone.
using HotKeyOwnerLookup = HotKeyOwner* (*)();
