// Entry point: the one application object, constructed before anything else runs.

#include <windows.h>

#include "app/mirelo_app_win.h"

namespace {
CMireloApp theApp;
}

CMireloApp& App() {
    return theApp;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return theApp.Run();
}
