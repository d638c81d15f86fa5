// The keys of the ranges on the frame's window: registered after the main hotkey, each with its
// own identifier, and the notice and the dialog when one of them cannot be had.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "dialogs/range_hotkeys_dialog_win.h"
#include "dialogs/range_items_win.h"
#include "framework/application_win.h"
#include "resources/resource.h"
#include "settings/range_hotkeys.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"
#include "tray/range_hotkey_notice.h"

RangeHotKeyState CMainFrame::RangeHotKeyStateOf(int32_t range) const {
    return IsRangeValue(range) ? RangeHotKeyStates[static_cast<size_t>(range)]
                               : RangeHotKeyState::None;
}

void CMainFrame::RegisterRangeHotKeys() {
    const Settings& values = SharedSettings().Values();
    const std::array<RangeKeyUse, RANGE_COUNT> uses = RangeHotKeyUses(values);
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        const auto slot = static_cast<size_t>(range);
        RangeHotKeyState& state = RangeHotKeyStates[slot];
        switch (uses[slot]) {
            case RangeKeyUse::None:
                state = RangeHotKeyState::None;
                break;
            case RangeKeyUse::Refused:
                state = RangeHotKeyState::NotRegistered;
                break;
            case RangeKeyUse::Register: {
                const RangeHotKey& key = values.RangeHotKeys[slot];
                // With the modifier flags exactly as stored, as the main hotkey is.
                state =
                    ::RegisterHotKey(Handle(), RangeHotKeyId(range),
                                     static_cast<UINT>(key.Modifier), static_cast<UINT>(key.VKey))
                        ? RangeHotKeyState::Registered
                        : RangeHotKeyState::NotRegistered;
                break;
            }
        }
    }
}

void CMainFrame::ReleaseRangeHotKeys() {
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        if (RangeHotKeyStates[static_cast<size_t>(range)] == RangeHotKeyState::Registered) {
            ::UnregisterHotKey(Handle(), RangeHotKeyId(range));
        }
    }
}

bool CMainFrame::AnyRangeHotKeyNotRegistered() const {
    for (RangeHotKeyState state : RangeHotKeyStates) {
        if (state == RangeHotKeyState::NotRegistered) {
            return true;
        }
    }
    return false;
}

void CMainFrame::ShowRangeHotKeyConflict(const std::array<RangeHotKeyState, RANGE_COUNT>& before) {
    const Settings& values = SharedSettings().Values();
    std::vector<RefusedRangeKey> refused;
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        const auto slot = static_cast<size_t>(range);
        if (RangeHotKeyStates[slot] == RangeHotKeyState::NotRegistered &&
            before[slot] != RangeHotKeyState::NotRegistered) {
            refused.push_back({RangeHotKeyOf(values, range)->Name, RangeMenuText(range)});
        }
    }
    if (refused.empty()) {
        return;
    }
    ShowBalloon(RangeHotKeyNotice(fw::LoadResourceString(IDS_RANGE_HOTKEY_NOT_REGISTERED), refused),
                NIIF_ERROR);
}

void CMainFrame::OnRangeHotKeys() {
    // The dialog asks for the frame anew each time: it can outlive this frame.
    OpenRangeHotKeysDialog(SharedSettings(), []() -> HotKeyOwner* { return MainFrame(); });
}
