#pragma once
// The three operations an update handler has on one menu item, applied straight to the menu
// that is about to be shown.

#include <windows.h>

#include <string>
#include <vector>

#include "framework/menu_text_win.h"
#include "tray/menu_state.h"

class CommandUi {
  public:
    CommandUi(HMENU menu, UINT command) : Menu(menu), Command(command) {}

    void Enable(bool enabled) {
        ::EnableMenuItem(Menu, Command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }

    void SetCheck(bool checked) { SetMark(checked, false); }

    // A bullet instead of a tick: the item is one of a set of exclusive choices.
    void SetRadio(bool on) { SetMark(on, true); }

    // The item's text with the key after a tab, which the menu draws right-aligned in a column
    // of its own, as it draws the keys of commands.
    void SetKeyText(const std::wstring& key) {
        std::wstring text = fw::MenuItemText(Menu, Command);
        if (text.empty()) {
            return;
        }
        text = text.substr(0, text.find(L'\t')) + L'\t' + key;
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = text.data();
        ::SetMenuItemInfoW(Menu, Command, FALSE, &info);
    }

  private:
    void SetMark(bool on, bool radio) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        if (!::GetMenuItemInfoW(Menu, Command, FALSE, &info)) {
            return;
        }
        if (radio && on) {
            info.fType |= MFT_RADIOCHECK;
        } else {
            info.fType &= ~static_cast<UINT>(MFT_RADIOCHECK);
        }
        if (on) {
            info.fState |= MFS_CHECKED;
        } else {
            info.fState &= ~static_cast<UINT>(MFS_CHECKED);
        }
        ::SetMenuItemInfoW(Menu, Command, FALSE, &info);
    }

    HMENU Menu;
    UINT Command;
};

// Runs every item's update: its enabled state and its mark.
inline void ApplyMenuStates(HMENU menu, const std::vector<MenuItemState>& states) {
    for (const MenuItemState& state : states) {
        CommandUi ui(menu, state.Command);
        ui.Enable(state.Enabled);
        if (!state.KeyText.empty()) {
            ui.SetKeyText(state.KeyText);
        }
        switch (state.Mark) {
            case MenuMark::Radio:
                ui.SetRadio(true);
                break;
            case MenuMark::Check:
                ui.SetCheck(true);
                break;
            case MenuMark::None:
                ui.SetCheck(false);
                break;
        }
    }
}
