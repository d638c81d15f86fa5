// PLACEHOLDER: replaced by the tray menu.
#include "tray/main_frame_win.h"

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM) { return 0; }
bool CMainFrame::OnCommand(UINT) { return false; }
void CMainFrame::OnRangeCommand(int32_t) {}
void CMainFrame::OnSetRangeNow() {}
void CMainFrame::OnSetRangeNextHotKey() {}
void CMainFrame::OnContinuous() {}
void CMainFrame::OnOpenSaveFolder() {}
void CMainFrame::OnSettings() {}
void CMainFrame::OnExit() {}
