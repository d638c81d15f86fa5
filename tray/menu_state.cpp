#include "tray/menu_state.h"

#include "resources/resource.h"
#include "settings/settings.h"

std::vector<MenuItemState> TrayMenuStates(const MenuStateInput& input) {
    auto radio = [&](int32_t range) {
        return input.ScreenShotRange == range ? MenuMark::Radio : MenuMark::None;
    };
    auto key = [&](int32_t range) { return input.RangeHotKeyNames[static_cast<size_t>(range)]; };
    // Continuous shooting has no meaning while every shot asks for its region, so the item
    // is grey and unmarked then, although the setting keeps its value.
    const bool continuousAllowed = input.ScreenShotRange != RANGE_ASK_EACH_TIME;
    return {
        {ID_RANGE_DESKTOP, true, radio(RANGE_DESKTOP), key(RANGE_DESKTOP)},
        {ID_RANGE_CURSOR_MONITOR, true, radio(RANGE_CURSOR_MONITOR), key(RANGE_CURSOR_MONITOR)},
        {ID_RANGE_ACTIVE_WINDOW, true, radio(RANGE_ACTIVE_WINDOW), key(RANGE_ACTIVE_WINDOW)},
        {ID_RANGE_ASK_EACH_TIME, true, radio(RANGE_ASK_EACH_TIME), key(RANGE_ASK_EACH_TIME)},
        // Its key is shown while the item is grey too: pressed, it warns that no region is set.
        {ID_RANGE_PRESET, input.PresetVisible, radio(RANGE_PRESET), key(RANGE_PRESET)},
        {ID_SET_RANGE_NEXT_HOTKEY, true,
         input.SetRangeOnNextHotKey ? MenuMark::Check : MenuMark::None, L""},
        {ID_CONTINUOUS, continuousAllowed,
         continuousAllowed && input.Continuous ? MenuMark::Check : MenuMark::None, L""},
        // Whatever the range, every saved shot can go to the clipboard.
        {ID_COPY_TO_CLIPBOARD, true, input.CopyToClipboard ? MenuMark::Check : MenuMark::None, L""},
        {ID_OPEN_SAVE_FOLDER, input.SaveFolderIsDirectory, MenuMark::None, L""},
    };
}
