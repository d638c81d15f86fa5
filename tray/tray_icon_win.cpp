// PLACEHOLDER: replaced by the tray icon.
#include "tray/main_frame_win.h"

void CMainFrame::ComposeTrayTip(UINT& iconId, std::wstring& text) const {
    iconId = 0;
    text.clear();
}
void CMainFrame::AddTrayIcon() {}
void CMainFrame::UpdateTrayIcon() {}
void CMainFrame::ShowBalloon(const std::wstring&, DWORD) {}
LRESULT CMainFrame::OnTaskbarCreated() { return 0; }
LRESULT CMainFrame::OnAppNotice(WPARAM) { return 1; }
LRESULT CMainFrame::OnShotSaved() { return 1; }
void CMainFrame::OnTimer(UINT_PTR) {}
