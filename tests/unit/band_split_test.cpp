// The writers' common band work: the cut of units into even bands in order, and a run that
// fails when any band fails or runs out of memory, on one thread or on several.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "encode/band_runner.h"
#include "encode/band_split.h"

TEST(BandSplit, UnitsCutIntoEvenBandsInOrder) {
    struct Case {
        int total;
        int bands;
        std::vector<int> firsts;  // each band's first unit; the last band ends at the total
    };
    const Case cases[] = {
        {10, 1, {0}},
        {10, 3, {0, 3, 6}},
        {10, 4, {0, 2, 5, 7}},
        {3, 8, {0, 1, 2}},  // more bands asked than units: one unit each
        {5, 0, {0}},
        {5, -2, {0}},
        {0, 4, {}},
        // The total times a band's index passes 2^31: a band's first unit and its end are cut
        // in 64 bits.
        {2147483647, 2, {0, 1073741823}},
        {2147483647, 3, {0, 715827882, 1431655764}},
        {1500000000, 4, {0, 375000000, 750000000, 1125000000}},
    };
    for (const Case& c : cases) {
        const std::vector<BandSpan> spans = SplitIntoBands(c.total, c.bands);
        ASSERT_EQ(spans.size(), c.firsts.size()) << c.total << " in " << c.bands;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].First, c.firsts[i]) << c.total << " in " << c.bands << ", " << i;
            const int end = i + 1 < spans.size() ? c.firsts[i + 1] : c.total;
            EXPECT_EQ(spans[i].End, end) << c.total << " in " << c.bands << ", " << i;
        }
    }
}

TEST(BandSplit, ARunFailsWhenAnyBandFailsOrRunsOutOfMemory) {
    enum class Band { Done, Failed, OutOfMemory };
    struct Case {
        const char* name;
        std::vector<Band> bands;
        bool done;
    };
    const Case cases[] = {
        {"every band done", {Band::Done, Band::Done, Band::Done}, true},
        {"one band", {Band::Done}, true},
        {"the last band failed", {Band::Done, Band::Done, Band::Failed}, false},
        {"the first band failed", {Band::Failed, Band::Done}, false},
        {"a band out of memory", {Band::Done, Band::OutOfMemory, Band::Done}, false},
    };
    SerialBandRunner serial;
    ThreadBandRunner threads;
    BandRunner* const runners[] = {&serial, &threads};
    for (BandRunner* runner : runners) {
        for (const Case& c : cases) {
            std::atomic<size_t> ran{0};
            const bool done = RunBands(c.bands.size(), *runner, [&](size_t i) {
                ran.fetch_add(1);
                if (c.bands[i] == Band::OutOfMemory) {
                    throw std::bad_alloc();
                }
                return c.bands[i] == Band::Done;
            });
            EXPECT_EQ(done, c.done) << c.name;
            EXPECT_EQ(ran.load(), c.bands.size()) << c.name << ": every band runs";
        }
    }
}
