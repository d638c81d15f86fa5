#pragma once
// Where a modal dialog opens: centred over its owner while the owner is on screen, otherwise in
// the middle of the work area of the monitor the user is looking at, and in either case inside
// that work area. The templates carry no position of their own (0, 0), and a hidden owner, like
// the tray program's frame, would put every dialog into the top-left corner of the screen.
//
// Portable and header-only, so that the geometry is tested natively; the framework's modal
// dialog (framework/dialog_win.cpp) asks the platform for the rectangles and applies the result.

#include <algorithm>
#include <cstdint>

namespace fw {

// One axis of a rectangle in screen pixels: Start included, End excluded.
struct Span {
    int32_t Start = 0;
    int32_t End = 0;
};

// The start of a window `length` pixels long, centred on `over` and then moved inside `keepIn`.
// An odd leftover pixel goes after the window. A window longer than keepIn starts where keepIn
// starts, so that its title bar and its left edge stay on the screen.
inline int32_t PlaceOnAxis(int32_t length, Span over, Span keepIn) {
    // In 64 bits, so that spans near the ends of the 32-bit range cannot overflow; halved
    // towards minus infinity, so that the leftover pixel goes after the window on either side
    // of the origin.
    const int64_t twice = static_cast<int64_t>(over.Start) + over.End - length;
    const int64_t centred = twice >= 0 ? twice / 2 : (twice - 1) / 2;
    const int64_t latest = static_cast<int64_t>(keepIn.End) - length;
    return static_cast<int32_t>(std::max<int64_t>(std::min(centred, latest), keepIn.Start));
}

}  // namespace fw
