#include "overlay/selection_editing.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Near(int32_t coordinate, int32_t edge) {
    return std::abs(static_cast<int64_t>(coordinate) - edge) <= GRAB_TOLERANCE;
}

bool StrictlyBetween(int32_t value, int32_t low, int32_t high) {
    return low < value && value < high;
}

int32_t FloorHalf(int32_t value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

bool OnSomeMonitor(const PointerReach& reach, Point p) {
    return std::any_of(reach.begin(), reach.end(), [p](const Rect& monitor) {
        return monitor.left <= p.x && p.x < monitor.right && monitor.top <= p.y &&
               p.y < monitor.bottom;
    });
}

}  // namespace

int32_t HitTest(const Rect& selection, Point p) {
    if (IsEmpty(selection)) {
        return HIT_NONE;
    }
    const int32_t l = selection.left;
    const int32_t t = selection.top;
    const int32_t r = selection.right;
    const int32_t b = selection.bottom;

    // In a thin selection both side edges are near; the left one always wins.
    const bool nearLeft = Near(p.x, l);
    const bool nearRight = !nearLeft && Near(p.x, r);
    bool nearTop = Near(p.y, t);
    bool nearBottom = Near(p.y, b);
    if (nearTop && nearBottom) {
        // In a short selection the edge farther from the pointer is kept, the bottom one on a
        // tie.
        if (std::abs(static_cast<int64_t>(p.y) - t) <= std::abs(static_cast<int64_t>(p.y) - b)) {
            nearTop = false;
        } else {
            nearBottom = false;
        }
    }

    if (nearTop) {
        if (nearLeft) {
            return HIT_TOP_LEFT;
        }
        if (nearRight) {
            return HIT_TOP_RIGHT;
        }
        return StrictlyBetween(p.x, l, r) ? HIT_TOP : HIT_NONE;
    }
    if (nearRight) {
        if (nearBottom) {
            return HIT_BOTTOM_RIGHT;
        }
        return StrictlyBetween(p.y, t, b) ? HIT_RIGHT : HIT_NONE;
    }
    if (nearBottom) {
        if (nearLeft) {
            return HIT_BOTTOM_LEFT;
        }
        return StrictlyBetween(p.x, l, r) ? HIT_BOTTOM : HIT_NONE;
    }
    if (nearLeft) {
        return StrictlyBetween(p.y, t, b) ? HIT_LEFT : HIT_NONE;
    }
    return HIT_NONE;
}

PointerReach MonitorsInClient(const std::vector<Rect>& monitors, const Rect& desktop) {
    PointerReach reach;
    reach.reserve(monitors.size());
    for (const Rect& monitor : monitors) {
        reach.push_back(Offset(monitor, -desktop.left, -desktop.top));
    }
    return reach;
}

int32_t RightEdgeAt(const PointerReach& reach, Point p) {
    const bool onAMonitor = OnSomeMonitor(reach, p);
    return onAMonitor && !OnSomeMonitor(reach, Point{p.x + 1, p.y}) ? p.x + 1 : p.x;
}

int32_t BottomEdgeAt(const PointerReach& reach, Point p) {
    const bool onAMonitor = OnSomeMonitor(reach, p);
    return onAMonitor && !OnSomeMonitor(reach, Point{p.x, p.y + 1}) ? p.y + 1 : p.y;
}

Rect NewSelection(Point anchor, Point pointer, const PointerReach& reach) {
    // Each far edge from the point that lies farther out, on the pointer when they are level.
    const Point right = anchor.x > pointer.x ? anchor : pointer;
    const Point bottom = anchor.y > pointer.y ? anchor : pointer;
    return Rect{std::min(anchor.x, pointer.x), std::min(anchor.y, pointer.y),
                RightEdgeAt(reach, right), BottomEdgeAt(reach, bottom)};
}

Rect DragSelection(const Rect& selection, int32_t dragKind, Point pointer,
                   const PointerReach& reach) {
    const Rect& s = selection;
    Rect moved = selection;
    const bool movesLeft =
        dragKind == HIT_TOP_LEFT || dragKind == HIT_BOTTOM_LEFT || dragKind == HIT_LEFT;
    const bool movesTop =
        dragKind == HIT_TOP_LEFT || dragKind == HIT_TOP || dragKind == HIT_TOP_RIGHT;
    const bool movesRight =
        dragKind == HIT_TOP_RIGHT || dragKind == HIT_RIGHT || dragKind == HIT_BOTTOM_RIGHT;
    const bool movesBottom =
        dragKind == HIT_BOTTOM_RIGHT || dragKind == HIT_BOTTOM || dragKind == HIT_BOTTOM_LEFT;
    if (movesLeft) {
        moved.left = std::min(pointer.x, s.right - MIN_DRAGGED_SPAN);
    }
    if (movesTop) {
        moved.top = std::min(pointer.y, s.bottom - MIN_DRAGGED_SPAN);
    }
    if (movesRight) {
        moved.right = std::max(RightEdgeAt(reach, pointer), s.left + MIN_DRAGGED_SPAN);
    }
    if (movesBottom) {
        moved.bottom = std::max(BottomEdgeAt(reach, pointer), s.top + MIN_DRAGGED_SPAN);
    }
    return moved;
}

CursorKind CursorForHit(int32_t hitCode) {
    switch (hitCode) {
        case HIT_TOP_LEFT:
        case HIT_BOTTOM_RIGHT:
            return CursorKind::SizeNWSE;
        case HIT_TOP:
        case HIT_BOTTOM:
            return CursorKind::SizeNS;
        case HIT_TOP_RIGHT:
        case HIT_BOTTOM_LEFT:
            return CursorKind::SizeNESW;
        case HIT_RIGHT:
        case HIT_LEFT:
            return CursorKind::SizeWE;
        default:
            return CursorKind::Cross;
    }
}

Rect FrameRectangle(const Rect& selection) {
    return Rect{selection.left, selection.top, selection.right + 1, selection.bottom + 1};
}

Rect GuideTextExclusion(const Rect& selection) {
    return Rect{selection.left - TEXT_MARGIN_BEFORE, selection.top - TEXT_MARGIN_BEFORE,
                selection.right + TEXT_MARGIN_AFTER, selection.bottom + TEXT_MARGIN_AFTER};
}

Point GuideTextOrigin(const Rect& primary, int32_t textHeight) {
    return Point{primary.left, primary.bottom - FloorHalf(3 * textHeight)};
}

RepaintBand SelectionRepaintBand(const Rect& before, const Rect& after) {
    RepaintBand band;
    const bool beforeEmpty = IsEmpty(before);
    const bool afterEmpty = IsEmpty(after);
    if (beforeEmpty && afterEmpty) {
        return band;
    }
    if (beforeEmpty || afterEmpty) {
        band.Repaint = true;
        band.Clip = GuideTextExclusion(beforeEmpty ? after : before);
        return band;
    }
    if (before == after) {
        return band;
    }
    band.Repaint = true;
    Rect both = before;
    UniteInto(both, after);
    band.Clip = GuideTextExclusion(both);
    // The first column and row of the common part carry the frames, so they may change.
    const Rect common = Intersect(before, after);
    const Rect inside{common.left + 1, common.top + 1, common.right, common.bottom};
    if (!IsEmpty(inside)) {
        band.ExcludeInside = true;
        band.Inside = inside;
    }
    return band;
}

std::vector<Rect> RepaintParts(const RepaintBand& band) {
    std::vector<Rect> parts;
    if (!band.Repaint || IsEmpty(band.Clip)) {
        return parts;
    }
    const Rect inside = band.ExcludeInside ? Intersect(band.Clip, band.Inside) : Rect{};
    if (IsEmpty(inside)) {
        parts.push_back(band.Clip);
        return parts;
    }
    const Rect& c = band.Clip;
    const Rect candidates[] = {
        {c.left, c.top, c.right, inside.top},                // above, the whole width
        {c.left, inside.bottom, c.right, c.bottom},          // below, the whole width
        {c.left, inside.top, inside.left, inside.bottom},    // left, beside the inside
        {inside.right, inside.top, c.right, inside.bottom},  // right, beside the inside
    };
    for (const Rect& part : candidates) {
        if (!IsEmpty(part)) {
            parts.push_back(part);
        }
    }
    return parts;
}

Rect ArrowKeySelection(const Rect& selection, ArrowKey key, bool shift, bool control,
                       const Rect& client) {
    const Rect& reach = client;
    if (IsEmpty(selection)) {
        return selection;
    }
    const int32_t step = shift ? ARROW_STEP_WITH_SHIFT : ARROW_STEP;
    const bool across = key == ArrowKey::Left || key == ArrowKey::Right;
    const int32_t delta = key == ArrowKey::Left || key == ArrowKey::Up ? -step : step;
    Rect moved = selection;
    if (control) {
        // Only the far edge moves: the top-left corner stays where the user put it.
        if (across) {
            moved.right =
                std::max(std::min(selection.right + delta, reach.right), selection.left + 1);
        } else {
            moved.bottom =
                std::max(std::min(selection.bottom + delta, reach.bottom), selection.top + 1);
        }
        return moved;
    }
    // A step that would carry an edge out of reach goes only as far as it; a selection
    // already at or past that side of reach stays.
    const int32_t room =
        delta < 0 ? (across ? reach.left - selection.left : reach.top - selection.top)
                  : (across ? reach.right - selection.right : reach.bottom - selection.bottom);
    const int32_t by =
        delta < 0 ? std::max(delta, std::min(room, 0)) : std::min(delta, std::max(room, 0));
    return across ? Offset(selection, by, 0) : Offset(selection, 0, by);
}

Rect SizeReadoutPlate(const Rect& selection, int32_t textWidth, int32_t textHeight,
                      const Rect& client) {
    const int32_t width = textWidth + 2 * READOUT_PADDING;
    const int32_t height = textHeight + 2 * READOUT_PADDING;
    int32_t top = selection.bottom + TEXT_MARGIN_AFTER;
    if (top + height > client.bottom) {
        top = selection.top - TEXT_MARGIN_BEFORE - height;
        if (top < client.top) {
            top = selection.top + READOUT_PADDING;
        }
    }
    int32_t left = std::max(std::min(selection.left, client.right - width), client.left);
    return Rect{left, top, left + width, top + height};
}
