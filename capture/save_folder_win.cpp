// PLACEHOLDER: replaced by the save-folder preparation.
#include "tray/main_frame_win.h"

bool CMainFrame::PrepareSaveFolder() { return false; }
std::wstring CMainFrame::NextShotPath(int32_t) { return {}; }
