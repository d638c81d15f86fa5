#include "shots/in_flight.h"

bool MayBeInFlight(uint64_t newestTicks, uint64_t nowTicks) {
    return newestTicks >= nowTicks || nowTicks - newestTicks < IN_FLIGHT_SPAN_TICKS;
}
