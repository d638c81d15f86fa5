#include <gtest/gtest.h>

#include <cstdint>

#include "shots/in_flight.h"

TEST(InFlight, OnlyFilesUntouchedForTenSecondsAreLeftovers) {
    const uint64_t now = 133000000000000000ULL;  // FILETIME ticks of 2022
    constexpr uint64_t SECOND = FILETIME_TICKS_PER_SECOND;
    struct Case {
        const char* name;
        uint64_t newest;
        bool inFlight;
    };
    // In seconds and ticks of their own, so that a span of any other length fails here.
    const Case cases[] = {
        {"just now", now, true},
        {"a tick ago", now - 1, true},
        {"five seconds ago", now - 5 * SECOND, true},
        {"a tick short of ten seconds", now - 10 * SECOND + 1, true},
        {"ten seconds ago", now - 10 * SECOND, false},
        {"eleven seconds ago", now - 11 * SECOND, false},
        {"an hour ago", now - 3600 * SECOND, false},
        {"at 1601", 0, false},
        {"a tick ahead of this clock", now + 1, true},
        {"a minute ahead of this clock", now + 60 * SECOND, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MayBeInFlight(c.newest, now), c.inFlight) << c.name;
    }
}
