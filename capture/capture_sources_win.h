#pragma once
// The capture sources: each turns one capture range into an image of what the screen shows now,
// or null when nothing can be captured. They keep no state and may run on any thread.

#include <windows.h>

#include <memory>

#include "capture/bmdc_win.h"
#include "capture/rect.h"

// Handed to the monitor enumeration callbacks: Bounds is the accumulated bounding box while
// measuring and the image origin while copying; Target is the image's DC, null while measuring.
struct MonitorCopyContext {
    Rect Bounds{};
    HDC Target = nullptr;
};

// EnumDisplayMonitors callbacks; context is a MonitorCopyContext*. Both visit every monitor.
BOOL CALLBACK UnionMonitorRect(HMONITOR monitor, HDC dc, LPRECT piece, LPARAM context);
BOOL CALLBACK CopyMonitorPixels(HMONITOR monitor, HDC dc, LPRECT piece, LPARAM context);

// All monitors; desktopRect, when given, receives their bounding box, also when it is empty.
ImagePtr CaptureDesktop(Rect* desktopRect = nullptr);
// The whole monitor under the cursor, task bar included.
ImagePtr CaptureCursorMonitor();
// The foreground window as it shows on the monitors.
ImagePtr CaptureActiveWindow();
// The visible part of the rectangle, as its bounding box.
ImagePtr CaptureRect(const Rect& rect);
// The bounding box of the parts of the rectangle that lie on monitors; null when none does.
std::shared_ptr<Rect> VisiblePartOfRect(const Rect& rect);
