#include "capture/uncovered_parts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The x-ranges of the painted parts that span the band [top, bottom), merged and sorted.
std::vector<std::pair<int32_t, int32_t>> PaintedSpans(const Rect& area,
                                                      const std::vector<Rect>& painted, int32_t top,
                                                      int32_t bottom) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const Rect& p : painted) {
        const Rect part = Intersect(p, area);
        if (!IsEmpty(part) && part.top <= top && part.bottom >= bottom) {
            spans.emplace_back(part.left, part.right);
        }
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int32_t, int32_t>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, span.second);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

}  // namespace

std::vector<Rect> UncoveredParts(const Rect& area, const std::vector<Rect>& painted) {
    std::vector<Rect> parts;
    if (IsEmpty(area)) {
        return parts;
    }
    // Bands between every top and bottom edge: within one, each painted part covers it whole
    // or not at all.
    std::vector<int32_t> edges{area.top, area.bottom};
    for (const Rect& p : painted) {
        const Rect part = Intersect(p, area);
        if (!IsEmpty(part)) {
            edges.push_back(part.top);
            edges.push_back(part.bottom);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t top = edges[i];
        const int32_t bottom = edges[i + 1];
        int32_t x = area.left;
        for (const auto& [left, right] : PaintedSpans(area, painted, top, bottom)) {
            if (left > x) {
                parts.push_back({x, top, left, bottom});
            }
            x = std::max(x, right);
        }
        if (x < area.right) {
            parts.push_back({x, top, area.right, bottom});
        }
    }
    // Neighbouring bands with the same gap are one rectangle: fewer fills for the usual gap
    // beside a shorter monitor.
    std::vector<Rect> joined;
    for (const Rect& part : parts) {
        auto above = std::find_if(joined.begin(), joined.end(), [&](const Rect& r) {
            return r.left == part.left && r.right == part.right && r.bottom == part.top;
        });
        if (above != joined.end()) {
            above->bottom = part.bottom;
        } else {
            joined.push_back(part);
        }
    }
    return joined;
}

std::vector<Rect> ImagePartsToClear(const std::vector<DisplayMonitor>& monitors,
                                    const CopyPlan& plan) {
    const Rect image{0, 0, Width(plan.Bounds), Height(plan.Bounds)};
    return UncoveredParts(image, PaintedImageParts(monitors, plan));
}
