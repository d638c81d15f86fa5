#pragma once
// What a press of one of the program's hotkeys means. The main hotkey takes the range the menu
// holds, or sets the preset region when the next press is to; the key of a range takes its
// own range whatever the menu holds, and leaves the request for the next press to the main
// hotkey. Either one takes a series while held in continuous mode, except for a region chosen
// at each press.

#include <cstdint>

#include "hotkey/held_key_loop.h"
#include "settings/settings.h"
#include "tray/hotkey_ids.h"

struct HotKeyPressState {
    int HotKeyId = HOTKEY_ID;  // the identifier the press came with
    bool SeriesRunning = false;
    bool OverlayOpen = false;
    bool ShuttingDown = false;
    bool SetRangeOnNextHotKey = false;
    int32_t MenuRange = RANGE_DESKTOP;  // ScreenShotRange
    bool Continuous = false;
};

enum class PressAction {
    Nothing,       // the press is ignored
    SetPreset,     // the overlay opens on the preset region to set it anew
    ChooseRegion,  // the overlay opens for a region to shoot, once the save folder is ready
    Shot,          // one shot of the range, once the save folder is ready
    Series,        // shots of the range for as long as the key is held, once the folder is ready
};

struct HotKeyPress {
    PressAction Action = PressAction::Nothing;
    int32_t Range = RANGE_DESKTOP;

    friend bool operator==(const HotKeyPress&, const HotKeyPress&) = default;
};

HotKeyPress DecideHotKeyPress(const HotKeyPressState& state);

// The notice a shot of the range gives before it is taken when it will find nothing to capture
// (NOTICE_ACTIVATE_WINDOW, NOTICE_SET_RANGE), or 0. The shot is requested all the same.
int32_t PressWarning(int32_t range, bool foregroundWindowVisible, bool presetRegionOnScreen);

// What a series started by the hotkey of this identifier watches: the interval, and the
// modifiers and key that must stay held.
HeldKeySettings HeldKeySettingsFor(const Settings& settings, int hotKeyId);
