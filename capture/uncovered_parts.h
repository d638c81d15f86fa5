#pragma once
// What a capture must clear in a kept target: the target holds the last shot, and every pixel
// that this shot's copy does not paint (no monitor there, or outside the range's clip) must show
// what a new image would, black.

#include <vector>

#include "capture/monitor_geometry.h"
#include "geometry/rect.h"

// The parts of `area` that none of `painted` covers, as rectangles that do not overlap, from
// top to bottom and left to right; none when the painted parts cover it all.
std::vector<Rect> UncoveredParts(const Rect& area, const std::vector<Rect>& painted);

// The parts of a plan's image, in image coordinates, that its copy from these monitors leaves
// unpainted.
std::vector<Rect> ImagePartsToClear(const std::vector<DisplayMonitor>& monitors,
                                    const CopyPlan& plan);
