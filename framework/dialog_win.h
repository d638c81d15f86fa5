#pragma once
// Modal dialogs on .rc templates. The dialog's state lives in its object.

#include <windows.h>

#include <string>

namespace fw {

class ModalDialog {
  public:
    explicit ModalDialog(int templateId) : templateId_(templateId) {}
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;
    virtual ~ModalDialog() = default;

    // Runs the dialog owned by the active window of this thread, or the application's main
    // window when none is active, centred over that owner when it is on screen and otherwise on
    // the work area of the monitor under the mouse cursor (framework/dialog_placement.h).
    // Returns the value given to EndDialog, or -1 on failure.
    INT_PTR DoModal();

    HWND Handle() const { return handle_; }

  protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A WM_COMMAND other than IDOK and IDCANCEL; true when handled.
    virtual bool OnCommand(int /*id*/, int /*notifyCode*/) { return false; }
    // Messages other than WM_INITDIALOG and WM_COMMAND; true when handled.
    virtual bool OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                           INT_PTR& /*result*/) {
        return false;
    }

    void EndDialog(INT_PTR result) { ::EndDialog(handle_, result); }
    HWND Item(int id) const { return ::GetDlgItem(handle_, id); }
    // Moves the focus as the dialog manager does for Tab, so the default button follows.
    void FocusItem(HWND item) {
        ::SendMessageW(handle_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    }
    std::wstring ItemText(int id) const;
    void SetItemText(int id, const std::wstring& text) {
        ::SetDlgItemTextW(handle_, id, text.c_str());
    }
    bool IsChecked(int id) const;
    void SetCheck(int id, bool checked);

  private:
    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int templateId_;
    HWND handle_ = nullptr;
};

// Text of a window, read whole.
std::wstring WindowText(HWND window);

}  // namespace fw
