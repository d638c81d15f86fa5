#pragma once
// The capture sources: each turns one capture range into an image of what the screen shows now,
// or null when nothing can be captured. They keep no state and may run on any thread.

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "capture/bmdc_win.h"
#include "capture/monitor_geometry.h"
#include "geometry/rect.h"

// Handed to the monitor enumeration callbacks: Bounds is the accumulated bounding box while
// measuring and the image origin while copying; Target is the image's DC, null while measuring.
// Monitors, when given, receives every monitor that a piece was copied from. While copying,
// Copied counts the pieces copied and Refused those whose copy failed.
struct MonitorCopyContext {
    Rect Bounds{};
    HDC Target = nullptr;
    std::vector<DisplayMonitor>* Monitors = nullptr;
    int Copied = 0;
    int Refused = 0;
};

// Where a capture's image comes from: a kept target of the capture worker's pool, or a new
// image. Null means there is to be no capture (the program is quitting).
using ImageSource = std::function<ImagePtr(int width, int height)>;

// A new image of that size; one without a bitmap when there is no memory for it.
ImagePtr NewImage(int width, int height);

// EnumDisplayMonitors callbacks; context is a MonitorCopyContext*. Both visit every monitor.
BOOL CALLBACK UnionMonitorRect(HMONITOR monitor, HDC dc, LPRECT piece, LPARAM context);
BOOL CALLBACK CopyMonitorPixels(HMONITOR monitor, HDC dc, LPRECT piece, LPARAM context);

// Each copies into an image from the source, which may hold another shot: every pixel that no
// monitor shows, or that lies outside the range, is cleared to black, as a new image has it.
// Where any part of the picture could not be copied (the screen refuses copies while the secure
// desktop is up or the session is locked, for one) or cleared, the image from the source goes
// back unread and the capture is a failed one (IsFailedCapture): a kept target would still show
// the last shot there, and a new image black, neither of them the screen.

// All monitors; desktopRect, when given, receives their bounding box, also when it is empty.
ImagePtr CaptureDesktop(Rect* desktopRect = nullptr, const ImageSource& source = NewImage);
// The whole monitor under the cursor, task bar included.
ImagePtr CaptureCursorMonitor(const ImageSource& source = NewImage);
// The foreground window as it shows on the monitors.
ImagePtr CaptureActiveWindow(const ImageSource& source = NewImage);
// The visible part of the rectangle, as its bounding box.
ImagePtr CaptureRect(const Rect& rect, const ImageSource& source = NewImage);
// The copy that each of the above makes of its plan (capture/monitor_geometry.h); null when
// the source gives no image.
ImagePtr CaptureByPlan(const CopyPlan& plan, const ImageSource& source = NewImage);
// The bounding box of the parts of the rectangle that lie on monitors; null when none does.
std::shared_ptr<Rect> VisiblePartOfRect(const Rect& rect);

// A capture that has an image but no picture in it: its image could not be made, or a part of
// the screen could not be copied into it. It is told to the user as a failed save is, and
// nothing of it is written. Null, nothing to capture, is no failed capture.
inline bool IsFailedCapture(const ImagePtr& image) {
    return image && image->MemoryDC == nullptr;
}
