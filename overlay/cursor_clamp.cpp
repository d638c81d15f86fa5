#include "overlay/cursor_clamp.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double ABSOLUTE_INPUT_RANGE = 65535.0;

}  // namespace

Point ClampIntoWorkArea(Point cursor, const Rect& workArea) {
    return Point{std::min(std::max(cursor.x, workArea.left + 1), workArea.right - 1),
                 std::min(std::max(cursor.y, workArea.top + 1), workArea.bottom - 1)};
}

int32_t AbsoluteInputCoordinate(int32_t pixel, int32_t desktopStart, int32_t desktopExtent) {
    const double span = static_cast<double>(desktopExtent) - 1.0;
    // A desktop one pixel wide has only the coordinate 0; dividing by its span of 0 would give
    // no number at all.
    if (span <= 0.0) {
        return 0;
    }
    const double scaled = (static_cast<double>(pixel) - static_cast<double>(desktopStart)) *
                          ABSOLUTE_INPUT_RANGE / span;
    return static_cast<int32_t>(std::round(scaled));
}

std::optional<AbsoluteMove> CursorMoveIntoWorkArea(Point cursor, const Rect& workArea,
                                                   const Rect& desktop) {
    const Point target = ClampIntoWorkArea(cursor, workArea);
    if (target == cursor) {
        return std::nullopt;
    }
    return AbsoluteMove{target, AbsoluteInputCoordinate(target.x, desktop.left, Width(desktop)),
                        AbsoluteInputCoordinate(target.y, desktop.top, Height(desktop))};
}
