#pragma once
// Where each capture takes its pixels from. The decisions are made on a description of the
// displays, so that layouts with several monitors can be checked on machines that have one.

#include <optional>
#include <utility>
#include <vector>

#include "geometry/rect.h"

// Dots per inch of a monitor at 100 % scale.
constexpr int32_t BASE_DPI = 96;

// One display monitor as the platform reports it: the whole monitor and its work area (the
// monitor less task bars and docked bars), and the DPI its scale gives it.
struct DisplayMonitor {
    Rect Monitor;
    Rect Work;
    int32_t Dpi = BASE_DPI;

    friend bool operator==(const DisplayMonitor&, const DisplayMonitor&) = default;
};

// What the capture plans ask of the displays. The Windows layer answers from the real monitors;
// MonitorList answers from a list.
class DisplayLayout {
  public:
    virtual ~DisplayLayout() = default;

    // The bounding box of the pieces clip ∩ monitor of every monitor that meets the clip (of
    // every whole monitor without a clip); the empty accumulator when there is no piece.
    virtual Rect UnitePieces(const Rect* clip) const = 0;
    // The monitor that the rectangle meets most, else the nearest one; none without monitors.
    virtual std::optional<DisplayMonitor> MonitorNearestRect(const Rect& rect) const = 0;
    // The monitor that holds the point, else the nearest one; none without monitors.
    virtual std::optional<DisplayMonitor> MonitorNearestPoint(Point point) const = 0;
};

// One copy from the screen into a new image of the size of Bounds: pixel (x, y) shows the
// virtual-screen point (Bounds.left + x, Bounds.top + y) wherever that point lies on a monitor
// and inside Clip (everywhere on a monitor without a clip).
struct CopyPlan {
    Rect Bounds;
    std::optional<Rect> Clip;

    friend bool operator==(const CopyPlan&, const CopyPlan&) = default;
};

// The bounding box of all monitors; desktopRect, when given, receives it even when it is empty.
std::optional<CopyPlan> PlanDesktopCopy(const DisplayLayout& layout, Rect* desktopRect = nullptr);

// The whole monitor under the cursor (or nearest to it), task bar included.
std::optional<CopyPlan> PlanCursorMonitorCopy(const DisplayLayout& layout, Point cursor);

// A maximised window is cut to the work area of its monitor, so that neither the task bar nor
// the frame's overhang onto a neighbour shows; any other window is cut to the monitors.
std::optional<CopyPlan> PlanActiveWindowCopy(const DisplayLayout& layout, const Rect& frame,
                                             bool maximised);

// The bounding box of the visible part of the rectangle, copied only inside the rectangle.
std::optional<CopyPlan> PlanRectCopy(const DisplayLayout& layout, const Rect& rect);

// The bounding box of the parts of the rectangle that lie on monitors; none when no part does.
std::optional<Rect> VisiblePart(const DisplayLayout& layout, const Rect& rect);

// The frame of the active window: the visible frame bounds when the compositor gives them, else
// the window rectangle (the compositor is off or absent), else the all-zero rectangle.
Rect ActiveWindowFrame(const std::optional<Rect>& extendedFrameBounds,
                       const std::optional<Rect>& windowRect);

// The 1 × 1 rectangle at the centre of the frame, which decides the monitor of a maximised
// window.
Rect FrameProbe(const Rect& frame);

// Where a monitor piece lands in an image whose Bounds start at bounds' top-left corner.
Rect PieceInImage(const Rect& piece, const Rect& bounds);

// The pieces that EnumDisplayMonitors hands its callback for these monitors, in their order.
std::vector<Rect> MonitorPieces(const std::vector<DisplayMonitor>& monitors, const Rect* clip);

// The parts of the image that the copy of a plan paints, in image coordinates.
std::vector<Rect> PaintedImageParts(const std::vector<DisplayMonitor>& monitors,
                                    const CopyPlan& plan);

// The displays as a list of monitors, answering as the platform does.
class MonitorList final : public DisplayLayout {
  public:
    explicit MonitorList(std::vector<DisplayMonitor> monitors) : monitors_(std::move(monitors)) {}

    Rect UnitePieces(const Rect* clip) const override;
    std::optional<DisplayMonitor> MonitorNearestRect(const Rect& rect) const override;
    std::optional<DisplayMonitor> MonitorNearestPoint(Point point) const override;

  private:
    std::vector<DisplayMonitor> monitors_;
};
