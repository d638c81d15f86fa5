// PLACEHOLDER: replaced by the region-chosen handling.
#include "tray/main_frame_win.h"

LRESULT CMainFrame::OnRegionChosen(WPARAM, LPARAM) {
    CoverWindowOpen = 0;
    return 0;
}
