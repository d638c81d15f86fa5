/*
 * Connects a modal dialog's window messages to the virtual handlers of a C++ object. DoModal
 * passes the object's address to DialogBoxParamW; DialogProcedure stores it in the window at
 * WM_INITDIALOG and finds it there for later messages, and Dispatch picks the handler. DoModal
 * blocks until the dialog ends, so the object must live that long.
 */
#include "framework/dialog_win.h"

#include <exception>

#include "framework/application_win.h"
#include "framework/dialog_placement.h"

namespace fw {

namespace {

// Centres the dialog over its owner while the owner is on screen, else on the work area of the
// monitor under the mouse cursor, and keeps it inside that monitor's work area.
void PlaceOverOwner(HWND dialog) {
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    // A minimised window still counts as visible, hence the separate IsIconic test.
    const bool overOwner = owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner);
    HMONITOR monitor = nullptr;
    if (overOwner) {
        monitor = ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    }
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof(info);
    RECT frame{};
    if (!::GetMonitorInfoW(monitor, &info) || !::GetWindowRect(dialog, &frame)) {
        return;  // left where the template put it
    }
    const RECT& work = info.rcWork;
    RECT over = work;
    if (overOwner && !::GetWindowRect(owner, &over)) {
        over = work;
    }
    // On a work area from 0 to 1920, a dialog 400 wide over an owner from 1700 to 1900 would be
    // centred at 1600, but is moved back to 1520 so that its right edge fits.
    const int x =
        PlaceOnAxis(frame.right - frame.left, {over.left, over.right}, {work.left, work.right});
    const int y =
        PlaceOnAxis(frame.bottom - frame.top, {over.top, over.bottom}, {work.top, work.bottom});
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

std::wstring WindowText(HWND window) {
    int length = ::GetWindowTextLengthW(window);
    // One more character for the null that GetWindowTextW writes. The reported length can exceed
    // the real one, so the string is cut to the copied count afterwards.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

INT_PTR ModalDialog::DoModal() {
    HWND owner = ::GetActiveWindow();
    if (owner == nullptr && Application::Instance() != nullptr) {
        owner = Application::Instance()->MainWindowHandle();
    }
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                             DialogProcedure, reinterpret_cast<LPARAM>(this));
}

std::wstring ModalDialog::ItemText(int id) const {
    return WindowText(Item(id));
}

bool ModalDialog::IsChecked(int id) const {
    return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ModalDialog::SetCheck(int id, bool checked) {
    ::SendMessageW(Item(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

INT_PTR CALLBACK ModalDialog::DialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    ModalDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<ModalDialog*>(lParam);
        self->handle_ = dialog;
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<ModalDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    }
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, while no object is stored
    // yet; FALSE leaves them to the default handling.
    if (self == nullptr) {
        return FALSE;
    }
    // An exception must not unwind into the system code that called this procedure, so it ends
    // here and the message counts as unhandled.
    try {
        return self->Dispatch(message, wParam, lParam);
    } catch (const std::exception&) {
        return FALSE;
    }
}

INT_PTR ModalDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Before the dialog's own initialisation, which may choose another place.
            PlaceOverOwner(handle_);
            // TRUE lets the system set the keyboard focus; FALSE keeps the focus that OnInitDialog
            // chose.
            return OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            int code = HIWORD(wParam);
            // BN_CLICKED is 0, the code that also comes with Enter and Escape, so those keys take
            // the same path as the buttons.
            if (id == IDOK && code == BN_CLICKED) {
                OnOK();
                return TRUE;
            }
            if (id == IDCANCEL && code == BN_CLICKED) {
                OnCancel();
                return TRUE;
            }
            return OnCommand(id, code) ? TRUE : FALSE;
        }
        default: {
            INT_PTR result = FALSE;
            if (OnMessage(message, wParam, lParam, result)) {
                return result;
            }
            return FALSE;
        }
    }
}

}  // namespace fw
