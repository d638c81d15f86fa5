#pragma once
// Whether a temporary file may still be on its way to its name, judged by its times alone, for
// the clean-up after programs that died.

#include <cstdint>

#include "shots/shot_names.h"

// Two programs that cannot see each other's open files (two Wine prefixes, some network shares)
// cannot tell from a lock whether the other still writes: whatever its lock looks like, a
// temporary file written, stamped or renamed this recently is taken for one in flight.
constexpr uint64_t IN_FLIGHT_SPAN_TICKS = 10 * FILETIME_TICKS_PER_SECOND;

// True when the newest of a file's times (its creation, last write and last change, as FILETIME
// ticks) lies less than IN_FLIGHT_SPAN_TICKS before now, or after now, as with a clock of another
// machine that runs ahead.
bool MayBeInFlight(uint64_t newestTicks, uint64_t nowTicks);
