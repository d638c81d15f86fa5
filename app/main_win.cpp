// Entry point: the one application object, constructed before anything else runs. Nothing
// reaches back for it: it hands the frame its settings and start event when it makes it.

#include <windows.h>

#include "app/mirelo_app_win.h"

namespace {
CMireloApp theApp;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return theApp.Run();
}
