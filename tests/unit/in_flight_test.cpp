#include <gtest/gtest.h>

#include <cstdint>

#include "shots/in_flight.h"

TEST(InFlight, OnlyFilesUntouchedForTheWholeSpanAreLeftovers) {
    const uint64_t now = 133000000000000000ULL;  // FILETIME ticks of 2022
    constexpr uint64_t SECOND = FILETIME_TICKS_PER_SECOND;
    struct Case {
        const char* name;
        uint64_t newest;
        bool inFlight;
    };
    const Case cases[] = {
        {"just now", now, true},
        {"a tick ago", now - 1, true},
        {"five seconds ago", now - 5 * SECOND, true},
        {"a tick short of the span", now - IN_FLIGHT_SPAN_TICKS + 1, true},
        {"the whole span", now - IN_FLIGHT_SPAN_TICKS, false},
        {"an hour ago", now - 3600 * SECOND, false},
        {"at 1601", 0, false},
        {"ahead of this clock", now + 60 * SECOND, true},
    };
    EXPECT_EQ(IN_FLIGHT_SPAN_TICKS, 10 * SECOND);
    for (const Case& c : cases) {
        EXPECT_EQ(MayBeInFlight(c.newest, now), c.inFlight) << c.name;
    }
}
