#pragma once
// The thread DPI context of the capture path. The program is system DPI aware (its manifest
// says so); on a desktop whose monitors have different scales Windows then hands it monitor
// rectangles, the cursor and other windows' rectangles scaled to the system DPI, while a copy
// from the screen DC takes physical pixels. Under a per-monitor aware thread context every one
// of them speaks physical pixels. The functions are looked up at run time: Windows before 10
// (1607) and older Wine lack them, and the program must start there all the same.

#include <windows.h>

namespace fw {

// The thread's awareness as DPI_AWARENESS counts it.
enum class DpiAwareness { Unknown = -1, Unaware = 0, SystemAware = 1, PerMonitorAware = 2 };

// Puts the calling thread under the per-monitor aware context for the length of a scope: the
// second version where the system takes it, else the first (Wine 8 refuses the second), and
// when neither is there the thread stays as it was. The previous context comes back at the end.
class PerMonitorDpiScope {
  public:
    PerMonitorDpiScope();
    PerMonitorDpiScope(const PerMonitorDpiScope&) = delete;
    PerMonitorDpiScope& operator=(const PerMonitorDpiScope&) = delete;
    ~PerMonitorDpiScope();

    // True when the thread runs per-monitor aware because of this scope.
    bool Entered() const { return previous_ != nullptr; }

  private:
    HANDLE previous_ = nullptr;
};

// The calling thread's awareness; Unknown where the system cannot tell.
DpiAwareness ThreadDpiAwareness();

// The DPI of a monitor (GetDpiForMonitor's effective DPI), else of the window (GetDpiForWindow),
// else the screen DC's LOGPIXELSY: the newest of them that the system has.
int MonitorDpi(HMONITOR monitor, HWND window);

}  // namespace fw
