#pragma once
// Where a shot stands among the others, as the capture side gives it out and the clipboard
// reads it.

#include <cstdint>

// A series number that no series has: the shot is a single shot.
constexpr uint32_t NO_SERIES = 0;

// The order in which the shots were taken, counted from 1, and its continuous series.
struct ShotTag {
    uint64_t Order = 0;
    uint32_t Series = NO_SERIES;
};
