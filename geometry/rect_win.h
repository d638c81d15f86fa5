/*
 * Copies rectangles and points by value between the portable structs and the Win32 ones, with
 * layout checks at compile time.
 */
#pragma once
// Conversions between the core's Rect and Point and the platform's RECT and POINT.

#include <windows.h>

#include "geometry/rect.h"

// The converters fill fields by position, so a reordered member would silently swap edges.
static_assert(sizeof(Rect) == sizeof(RECT) && offsetof(Rect, left) == offsetof(RECT, left) &&
                  offsetof(Rect, top) == offsetof(RECT, top) &&
                  offsetof(Rect, right) == offsetof(RECT, right) &&
                  offsetof(Rect, bottom) == offsetof(RECT, bottom),
              "Rect mirrors RECT");
static_assert(sizeof(Point) == sizeof(POINT), "Point mirrors POINT");

// LONG is 32 bits on Windows, so negative coordinates pass unchanged and the braces see no
// narrowing.
inline Rect ToRect(const RECT& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}
inline RECT ToRECT(const Rect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
inline Point ToPoint(const POINT& p) {
    return Point{p.x, p.y};
}
inline POINT ToPOINT(const Point& p) {
    return POINT{p.x, p.y};
}
