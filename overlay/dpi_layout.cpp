#include "overlay/dpi_layout.h"

#include "overlay/guide_text_size.h"
#include "overlay/selection_editing.h"

namespace {

// A rectangle's top-left corner kept and its size scaled from one DPI to another.
Rect ScaledFromCorner(const Rect& r, const Point& corner, int32_t toDpi, int32_t fromDpi) {
    return Rect{corner.x + ScaleByDpi(r.left - corner.x, toDpi, fromDpi),
                corner.y + ScaleByDpi(r.top - corner.y, toDpi, fromDpi),
                corner.x + ScaleByDpi(r.right - corner.x, toDpi, fromDpi),
                corner.y + ScaleByDpi(r.bottom - corner.y, toDpi, fromDpi)};
}

std::optional<Rect> BoundsOf(const std::optional<CopyPlan>& plan) {
    if (!plan) {
        return std::nullopt;
    }
    return plan->Bounds;
}

// The ranges on monitors that the process sees as given: the cursor, the frame and the drag's
// ends already in that process's coordinates. A copy takes the physical pixels of the plan's
// bounds whatever units those were worked out in; the frozen picture is such a copy, so the
// region cut from it is the physical rectangle with the selection's numbers.
ShotGeometry Shots(const std::vector<DisplayMonitor>& seen, Point cursor, const Rect& frame,
                   bool maximised, Point dragFrom, Point dragTo) {
    const MonitorList layout(seen);
    ShotGeometry shots;
    Rect cover{};
    shots.Desktop = BoundsOf(PlanDesktopCopy(layout, &cover));
    shots.Cover = cover;
    shots.CursorMonitor = BoundsOf(PlanCursorMonitorCopy(layout, cursor));
    shots.ActiveWindow = BoundsOf(PlanActiveWindowCopy(layout, frame, maximised));
    // The drag's ends are in the same coordinates as the monitors, which are the pointer's reach.
    PointerReach reach;
    for (const DisplayMonitor& m : seen) {
        reach.push_back(m.Monitor);
    }
    const Rect selection = NewSelection(dragFrom, dragTo, reach);
    if (shots.Desktop && !IsEmpty(selection)) {
        shots.Region = Intersect(selection, cover);
        shots.Preset = BoundsOf(PlanRectCopy(layout, selection));
    }
    return shots;
}

}  // namespace

int32_t ScaleByDpi(int32_t length, int32_t toDpi, int32_t fromDpi) {
    const int64_t product = static_cast<int64_t>(length) * toDpi;
    const int64_t half = fromDpi / 2;
    const int64_t rounded = product >= 0 ? (product + half) / fromDpi : (product - half) / fromDpi;
    return static_cast<int32_t>(rounded);
}

std::vector<DisplayMonitor> SystemAwareMonitors(const std::vector<DisplayMonitor>& monitors,
                                                int32_t systemDpi) {
    std::vector<DisplayMonitor> seen;
    for (const DisplayMonitor& m : monitors) {
        const Point corner{m.Monitor.left, m.Monitor.top};
        seen.push_back(DisplayMonitor{ScaledFromCorner(m.Monitor, corner, systemDpi, m.Dpi),
                                      ScaledFromCorner(m.Work, corner, systemDpi, m.Dpi), m.Dpi});
    }
    return seen;
}

Point SystemAwarePoint(const std::vector<DisplayMonitor>& monitors, int32_t systemDpi, Point p) {
    const std::optional<DisplayMonitor> m = MonitorList(monitors).MonitorNearestPoint(p);
    if (!m) {
        return p;
    }
    const Point corner{m->Monitor.left, m->Monitor.top};
    return Point{corner.x + ScaleByDpi(p.x - corner.x, systemDpi, m->Dpi),
                 corner.y + ScaleByDpi(p.y - corner.y, systemDpi, m->Dpi)};
}

ShotGeometry PhysicalShots(const DesktopScene& scene) {
    ShotGeometry shots = Shots(scene.Monitors, scene.Cursor, scene.WindowFrame, scene.Maximised,
                               scene.DragFrom, scene.DragTo);
    for (const DisplayMonitor& m : scene.Monitors) {
        shots.Overlay.push_back(OverlayOnMonitor{GuideTextHeight(m.Dpi), false});
    }
    return shots;
}

ShotGeometry SystemAwareShots(const DesktopScene& scene, int32_t systemDpi) {
    const std::vector<DisplayMonitor>& m = scene.Monitors;
    // The compositor's frame bounds reach such a process unscaled, the monitors scaled.
    ShotGeometry shots =
        Shots(SystemAwareMonitors(m, systemDpi), SystemAwarePoint(m, systemDpi, scene.Cursor),
              scene.WindowFrame, scene.Maximised, SystemAwarePoint(m, systemDpi, scene.DragFrom),
              SystemAwarePoint(m, systemDpi, scene.DragTo));
    for (const DisplayMonitor& monitor : m) {
        shots.Overlay.push_back(
            OverlayOnMonitor{GuideTextHeight(systemDpi), monitor.Dpi != systemDpi});
    }
    return shots;
}
