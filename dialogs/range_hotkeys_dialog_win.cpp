#include "dialogs/range_hotkeys_dialog_win.h"

#include <string>
#include <vector>

#include "dialogs/hotkey_input_dialog_win.h"
#include "dialogs/placeholder_text.h"
#include "dialogs/range_items_win.h"
#include "framework/application_win.h"
#include "framework/sync_win.h"
#include "resources/resource.h"
#include "settings/range_hotkeys.h"

static_assert(IDC_RANGE_NAME_4 - IDC_RANGE_NAME_0 == RANGE_COUNT - 1 &&
              IDC_RANGE_KEY_4 - IDC_RANGE_KEY_0 == RANGE_COUNT - 1 &&
              IDC_RANGE_CHANGE_4 - IDC_RANGE_CHANGE_0 == RANGE_COUNT - 1 &&
              IDC_RANGE_CLEAR_4 - IDC_RANGE_CLEAR_0 == RANGE_COUNT - 1);

namespace {

// The range of a control of one of the rows, counted from the row's first control of its kind.
std::optional<int32_t> RowOf(int id, int firstId) {
    const int range = id - firstId;
    return IsRangeValue(range) ? std::optional<int32_t>(range) : std::nullopt;
}

// Whether the dialog is open on the call stack: the frame asks for it by itself when a key
// cannot be registered, and the settings dialog's button opens it too. UI thread only.
bool dialogOpen = false;

}  // namespace

CRangeHotKeysDialog::CRangeHotKeysDialog(SettingsHost& settings, HotKeyOwnerLookup hotKeyOwner)
    : fw::ModalDialog(IDD_RANGE_HOTKEYS), Host(settings), HotKeyOwnerNow(hotKeyOwner) {}

CRangeHotKeysDialog::~CRangeHotKeysDialog() = default;

bool CRangeHotKeysDialog::OnInitDialog() {
    fw::ModalDialog::OnInitDialog();
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        SetItemText(IDC_RANGE_NAME_0 + range, RangeMenuText(range));
    }
    ShowKeys();
    return true;
}

bool CRangeHotKeysDialog::OnCommand(int id, int notifyCode) {
    if (notifyCode != BN_CLICKED) {
        return false;
    }
    if (const std::optional<int32_t> range = RowOf(id, IDC_RANGE_CHANGE_0)) {
        OnChange(*range);
        return true;
    }
    if (const std::optional<int32_t> range = RowOf(id, IDC_RANGE_CLEAR_0)) {
        OnClear(*range);
        return true;
    }
    return false;
}

void CRangeHotKeysDialog::OnChange(int32_t range) {
    HotKeyOwner* owner = HotKeyOwnerNow();
    if (owner == nullptr) {
        return;
    }
    // Every key of the program must reach the input control instead of taking a shot.
    owner->ReleaseHotKey();

    CHotKeyInputDialog input;
    const INT_PTR result = input.DoModal();

    // The frame may have been closed while the input dialog ran its own message loop.
    owner = HotKeyOwnerNow();
    if (owner == nullptr) {
        return;
    }
    if (result != IDOK) {
        owner->RegisterHotKeyAgain();
        ShowKeys();
        return;
    }
    RangeHotKey key;
    key.Name = input.KeyName;
    key.Modifier = static_cast<int32_t>(input.Modifiers);
    key.VKey = static_cast<int32_t>(input.VirtualKey);
    Apply(range, key);
}

void CRangeHotKeysDialog::OnClear(int32_t range) {
    HotKeyOwner* owner = HotKeyOwnerNow();
    if (owner == nullptr) {
        return;
    }
    owner->ReleaseHotKey();
    Apply(range, RangeHotKey{});
    // Its own button has just gone grey: the focus stays in the row.
    FocusItem(Item(IDC_RANGE_CHANGE_0 + range));
}

void CRangeHotKeysDialog::Apply(int32_t range, const RangeHotKey& key) {
    {
        // A held-key thread copies a range's key as it starts.
        fw::ScopeLock lock(Host.Lock());
        Host.Values().RangeHotKeys[static_cast<size_t>(range)] = key;
    }
    WriteRangeHotKey(Host.Store(), range, key);
    // A key that cannot be registered stays stored, and is tried again at the next start.
    if (HotKeyOwner* owner = HotKeyOwnerNow()) {
        owner->RegisterHotKeyAgain();
    }
    ShowKeys();
}

void CRangeHotKeysDialog::ShowKeys() {
    const Settings& values = Host.Values();
    HotKeyOwner* owner = HotKeyOwnerNow();
    std::vector<std::wstring> refused;
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        const RangeHotKey& key = *RangeHotKeyOf(values, range);
        SetItemText(IDC_RANGE_KEY_0 + range,
                    key.IsSet() ? key.Name : fw::LoadResourceString(IDS_RANGE_HOTKEY_NONE));
        ::EnableWindow(Item(IDC_RANGE_CLEAR_0 + range), key.IsSet() ? TRUE : FALSE);
        if (owner != nullptr &&
            owner->RangeHotKeyStateOf(range) == RangeHotKeyState::NotRegistered) {
            refused.push_back(FillPlaceholders(
                fw::LoadResourceString(IDS_RANGE_HOTKEYS_STATUS_ITEM), {RangeMenuText(range)}));
        }
    }
    std::wstring names;
    for (const std::wstring& name : refused) {
        if (!names.empty()) {
            names += fw::LoadResourceString(IDS_RANGE_HOTKEYS_STATUS_SEPARATOR);
        }
        names += name;
    }
    SetItemText(IDC_RANGE_HOTKEYS_STATUS,
                refused.empty()
                    ? std::wstring()
                    : FillPlaceholders(fw::LoadResourceString(IDS_RANGE_HOTKEYS_STATUS), {names}));
}

void OpenRangeHotKeysDialog(SettingsHost& settings, HotKeyOwnerLookup hotKeyOwner) {
    if (dialogOpen) {
        return;
    }
    dialogOpen = true;
    CRangeHotKeysDialog dialog(settings, hotKeyOwner);
    dialog.DoModal();
    dialogOpen = false;
}
