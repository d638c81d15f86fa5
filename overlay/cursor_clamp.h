#pragma once
// Before the overlay shows, the mouse cursor is moved off the task bar and off the outermost
// left column and top row of its monitor's work area, by one injected absolute mouse move.

#include <cstdint>
#include <optional>

#include "geometry/rect.h"

// The cursor position clamped to x from work.left + 1 to work.right - 1 and y from
// work.top + 1 to work.bottom - 1 (the lower bound applied first).
Point ClampIntoWorkArea(Point cursor, const Rect& workArea);

// The absolute input coordinate (0 to 65535 across the virtual desktop) of a pixel:
// round((pixel - desktopStart) * 65535 / (desktopExtent - 1)), half away from zero.
int32_t AbsoluteInputCoordinate(int32_t pixel, int32_t desktopStart, int32_t desktopExtent);

struct AbsoluteMove {
    Point Target;  // the clamped position, in virtual-screen pixels
    int32_t Dx = 0;
    int32_t Dy = 0;

    friend bool operator==(const AbsoluteMove&, const AbsoluteMove&) = default;
};

// The move to inject, or nothing when the cursor already rests inside the clamped range.
std::optional<AbsoluteMove> CursorMoveIntoWorkArea(Point cursor, const Rect& workArea,
                                                   const Rect& desktop);
