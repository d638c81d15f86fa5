// PLACEHOLDER: replaced by the hotkey dispatch.
#include "tray/main_frame_win.h"

void CMainFrame::OnHotKey() {}
