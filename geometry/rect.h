#pragma once
// Rectangles in virtual-screen pixels: right and bottom exclusive, the platform's RECT layout.

#include <algorithm>
#include <cstdint>
#include <limits>

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

inline bool IsEmpty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
inline int32_t Width(const Rect& r) {
    return r.right - r.left;
}
inline int32_t Height(const Rect& r) {
    return r.bottom - r.top;
}

// The accumulator that the first united rectangle replaces; empty while it received nothing.
inline Rect EmptyAccumulator() {
    return Rect{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
}

inline void UniteInto(Rect& accumulator, const Rect& piece) {
    accumulator.left = std::min(accumulator.left, piece.left);
    accumulator.top = std::min(accumulator.top, piece.top);
    accumulator.right = std::max(accumulator.right, piece.right);
    accumulator.bottom = std::max(accumulator.bottom, piece.bottom);
}

// As IntersectRect: the all-zero rectangle when the two do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? Rect{} : r;
}

inline Rect Offset(const Rect& r, int32_t dx, int32_t dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
