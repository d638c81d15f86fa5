#pragma once
// Every range of a desktop whose monitors have different scales, worked out twice: as the
// program takes it, in physical pixels (its capture path runs per-monitor DPI aware), and as a
// system-aware process would take it. Windows' DPI virtualisation hands a system-aware process
// each monitor whose DPI is not the system DPI with its top-left corner kept and its size
// scaled by system DPI / monitor DPI, and points and window rectangles on it scaled about that
// corner, while a copy from the screen DC takes physical pixels at the coordinates it is given
// and the compositor's frame bounds are never scaled. The two workings show where such a
// process cuts or shifts a shot; on a desktop with one scale they are the same.

#include <optional>
#include <vector>

#include "capture/monitor_geometry.h"
#include "geometry/rect.h"

// A length at one DPI taken to another, rounded as MulDiv rounds.
int32_t ScaleByDpi(int32_t length, int32_t toDpi, int32_t fromDpi);

// The monitors as a system-aware process sees them (Dpi left as each monitor's own).
std::vector<DisplayMonitor> SystemAwareMonitors(const std::vector<DisplayMonitor>& monitors,
                                                int32_t systemDpi);

// A physical point as a system-aware process sees it: scaled about the top-left corner of the
// monitor that holds it, or the nearest one.
Point SystemAwarePoint(const std::vector<DisplayMonitor>& monitors, int32_t systemDpi, Point p);

// What the user does on a desktop, in physical pixels.
struct DesktopScene {
    std::vector<DisplayMonitor> Monitors;
    Point Cursor;
    Rect WindowFrame;  // the active window's frame bounds, as the compositor gives them
    bool Maximised = false;
    Point DragFrom;  // a region dragged out on the overlay, from here to there
    Point DragTo;
};

// The overlay as it shows on one monitor: the LOGFONT height its guide text is drawn with, and
// whether Windows stretches the overlay's picture there as a bitmap.
struct OverlayOnMonitor {
    int32_t TextHeight = 0;
    bool Stretched = false;

    friend bool operator==(const OverlayOnMonitor&, const OverlayOnMonitor&) = default;
};

// The physical rectangle of the screen that each range's file holds (none: no file), and the
// overlay: the rectangle its window covers in its own coordinates, and how it shows on each
// monitor, in the monitors' order.
struct ShotGeometry {
    std::optional<Rect> Desktop;
    std::optional<Rect> CursorMonitor;
    std::optional<Rect> ActiveWindow;
    std::optional<Rect> Region;  // cut from the frozen picture
    std::optional<Rect> Preset;  // the dragged region stored, then shot from the screen
    Rect Cover;
    std::vector<OverlayOnMonitor> Overlay;

    friend bool operator==(const ShotGeometry&, const ShotGeometry&) = default;
};

// The program's capture path: everything in physical pixels.
ShotGeometry PhysicalShots(const DesktopScene& scene);

// The same desktop taken by a system-aware process whose system DPI is systemDpi.
ShotGeometry SystemAwareShots(const DesktopScene& scene, int32_t systemDpi);
