#include "hotkey/hotkey_press.h"

#include "capture/frame_messages.h"
#include "settings/range_hotkeys.h"

HotKeyPress DecideHotKeyPress(const HotKeyPressState& state) {
    // The platform repeats a hotkey while it is held; a series or an open overlay owns it. A
    // press that was queued before the shutdown starts nothing that nobody would wait for.
    if (state.SeriesRunning || state.OverlayOpen || state.ShuttingDown) {
        return {PressAction::Nothing, state.MenuRange};
    }
    // Every identifier that is not a range's key is the main hotkey's, as it always was.
    const std::optional<int32_t> ownRange = RangeOfHotKeyId(state.HotKeyId);
    if (!ownRange && state.SetRangeOnNextHotKey) {
        return {PressAction::SetPreset, state.MenuRange};
    }
    const int32_t range = ownRange.value_or(state.MenuRange);
    if (range == RANGE_ASK_EACH_TIME) {
        // The region is chosen anew for every shot, so no series is ever taken.
        return {PressAction::ChooseRegion, range};
    }
    return {state.Continuous ? PressAction::Series : PressAction::Shot, range};
}

int32_t PressWarning(int32_t range, bool foregroundWindowVisible, bool presetRegionOnScreen) {
    if (range == RANGE_ACTIVE_WINDOW && !foregroundWindowVisible) {
        return NOTICE_ACTIVATE_WINDOW;
    }
    if (range == RANGE_PRESET && !presetRegionOnScreen) {
        return NOTICE_SET_RANGE;
    }
    return 0;
}

HeldKeySettings HeldKeySettingsFor(const Settings& settings, int hotKeyId) {
    HeldKeySettings held;
    held.IntervalMilliseconds = static_cast<uint32_t>(settings.ContinuousInerval);
    held.VirtualKey = settings.HotKeyVKey;
    held.Modifiers = settings.HotKeyModifier;
    if (const std::optional<int32_t> range = RangeOfHotKeyId(hotKeyId)) {
        const RangeHotKey& key = *RangeHotKeyOf(settings, *range);
        held.VirtualKey = key.VKey;
        held.Modifiers = key.Modifier;
    }
    return held;
}
