#include "capture/monitor_geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool Meets(const Rect& a, const Rect& b) {
    return !IsEmpty(Intersect(a, b));
}

int64_t Area(const Rect& r) {
    return IsEmpty(r) ? 0 : static_cast<int64_t>(Width(r)) * Height(r);
}

// The gap between the closest pixels of the two along one axis; 0 when they overlap.
int64_t Gap(int32_t aLow, int32_t aHigh, int32_t bLow, int32_t bHigh) {
    const int64_t before = static_cast<int64_t>(bLow) - aHigh + 1;
    const int64_t after = static_cast<int64_t>(aLow) - bHigh + 1;
    return std::max<int64_t>({0, before, after});
}

int64_t SquaredDistance(const Rect& a, const Rect& b) {
    const int64_t dx = Gap(a.left, a.right, b.left, b.right);
    const int64_t dy = Gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

}  // namespace

std::optional<CopyPlan> PlanDesktopCopy(const DisplayLayout& layout, Rect* desktopRect) {
    const Rect all = layout.UnitePieces(nullptr);
    if (desktopRect != nullptr) {
        *desktopRect = all;
    }
    if (IsEmpty(all)) {
        return std::nullopt;
    }
    return CopyPlan{all, std::nullopt};
}

std::optional<CopyPlan> PlanCursorMonitorCopy(const DisplayLayout& layout, Point cursor) {
    const std::optional<DisplayMonitor> monitor = layout.MonitorNearestPoint(cursor);
    if (!monitor) {
        return std::nullopt;
    }
    return CopyPlan{monitor->Monitor, monitor->Monitor};
}

std::optional<CopyPlan> PlanActiveWindowCopy(const DisplayLayout& layout, const Rect& frame,
                                             bool maximised) {
    Rect area = EmptyAccumulator();
    if (maximised) {
        const std::optional<DisplayMonitor> monitor = layout.MonitorNearestRect(FrameProbe(frame));
        if (monitor) {
            area = Intersect(frame, monitor->Work);
        }
    } else {
        area = layout.UnitePieces(&frame);
    }
    if (IsEmpty(area)) {
        return std::nullopt;
    }
    return CopyPlan{area, area};
}

std::optional<CopyPlan> PlanRectCopy(const DisplayLayout& layout, const Rect& rect) {
    const std::optional<Rect> visible = VisiblePart(layout, rect);
    if (!visible) {
        return std::nullopt;
    }
    return CopyPlan{*visible, rect};
}

std::optional<Rect> VisiblePart(const DisplayLayout& layout, const Rect& rect) {
    const Rect visible = layout.UnitePieces(&rect);
    if (IsEmpty(visible)) {
        return std::nullopt;
    }
    return visible;
}

Rect ActiveWindowFrame(const std::optional<Rect>& extendedFrameBounds,
                       const std::optional<Rect>& windowRect) {
    if (extendedFrameBounds) {
        return *extendedFrameBounds;
    }
    if (windowRect) {
        return *windowRect;
    }
    return Rect{};
}

Rect FrameProbe(const Rect& frame) {
    // The sums may exceed 32 bits; the halves do not. Division truncates toward zero.
    const auto x = static_cast<int32_t>((static_cast<int64_t>(frame.left) + frame.right) / 2);
    const auto y = static_cast<int32_t>((static_cast<int64_t>(frame.top) + frame.bottom) / 2);
    return Rect{x, y, x + 1, y + 1};
}

Rect PieceInImage(const Rect& piece, const Rect& bounds) {
    return Offset(piece, -bounds.left, -bounds.top);
}

std::vector<Rect> MonitorPieces(const std::vector<DisplayMonitor>& monitors, const Rect* clip) {
    std::vector<Rect> pieces;
    for (const DisplayMonitor& monitor : monitors) {
        if (clip == nullptr) {
            pieces.push_back(monitor.Monitor);
        } else if (Meets(*clip, monitor.Monitor)) {
            pieces.push_back(Intersect(*clip, monitor.Monitor));
        }
    }
    return pieces;
}

std::vector<Rect> PaintedImageParts(const std::vector<DisplayMonitor>& monitors,
                                    const CopyPlan& plan) {
    std::vector<Rect> parts;
    const Rect* clip = plan.Clip ? &*plan.Clip : nullptr;
    for (const Rect& piece : MonitorPieces(monitors, clip)) {
        parts.push_back(PieceInImage(piece, plan.Bounds));
    }
    return parts;
}

Rect MonitorList::UnitePieces(const Rect* clip) const {
    Rect bounds = EmptyAccumulator();
    for (const Rect& piece : MonitorPieces(monitors_, clip)) {
        UniteInto(bounds, piece);
    }
    return bounds;
}

std::optional<DisplayMonitor> MonitorList::MonitorNearestRect(const Rect& rect) const {
    // As MonitorFromRect with MONITOR_DEFAULTTONEAREST: the largest overlap wins, else the
    // smallest distance; on a tie the earlier monitor.
    const DisplayMonitor* best = nullptr;
    int64_t bestArea = 0;
    for (const DisplayMonitor& monitor : monitors_) {
        const int64_t area = Area(Intersect(rect, monitor.Monitor));
        if (area > bestArea) {
            best = &monitor;
            bestArea = area;
        }
    }
    if (best == nullptr) {
        int64_t bestDistance = std::numeric_limits<int64_t>::max();
        for (const DisplayMonitor& monitor : monitors_) {
            const int64_t distance = SquaredDistance(rect, monitor.Monitor);
            if (distance < bestDistance) {
                best = &monitor;
                bestDistance = distance;
            }
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return *best;
}

std::optional<DisplayMonitor> MonitorList::MonitorNearestPoint(Point point) const {
    return MonitorNearestRect(Rect{point.x, point.y, point.x + 1, point.y + 1});
}
