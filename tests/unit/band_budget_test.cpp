/*
 * Checks how many bands an image is split into for encoding, given the cores, the threads already
 * busy and the image's height. BandCount is tested as plain arithmetic on tables of cases.
 * BandBudget and BandShare are tested as shared state: a share adds its bands to the budget's busy
 * count when constructed and takes them off when destroyed, so the nested scopes stand for jobs
 * that overlap.
 */
#include <gtest/gtest.h>

#include "encode/band_budget.h"

TEST(BandBudget, AsManyBandsAsCoresAreFreeWithinTheLimits) {
    struct Case {
        int cores;
        int busy;
        int height;
        int bands;
    };
    // The smallest limit wins, but never below one band: 16 cores with 12 busy leave 4, though
    // 1080 rows would allow more.
    const Case cases[] = {
        {16, 0, 1080, MAX_BANDS},
        {4, 0, 1080, 4},
        {2, 0, 1080, 2},
        {1, 0, 1080, 1},
        {16, 12, 1080, 4},
        {16, 15, 1080, 1},
        {16, 16, 1080, 1},  // no core free: the encoder thread alone
        {16, 40, 1080, 1},
        {16, 0, MIN_BAND_ROWS * 3, 3},  // short images: bands of at least MIN_BAND_ROWS rows
        {16, 0, MIN_BAND_ROWS * 3 - 1, 2},
        {16, 0, MIN_BAND_ROWS - 1, 1},
        {16, 0, 1, 1},
        {0, 0, 1080, 1},
        {16, -3, 1080, MAX_BANDS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BandCount(c.cores, c.busy, c.height), c.bands)
            << c.cores << " cores, " << c.busy << " busy, " << c.height << " rows";
    }
}

TEST(BandBudget, JobsTogetherTakeNoMoreThreadsThanThereAreCoresAndGiveThemBackAsTheyEnd) {
    BandBudget budget(12);
    {
        // The sums below hold only while MAX_BANDS is from 6 to 10: the second share must fit the
        // 12 - MAX_BANDS cores left, and later two must still be free.
        const BandShare first(budget, 1080);
        EXPECT_EQ(first.Bands(), MAX_BANDS);
        {
            const BandShare second(budget, 1080);
            EXPECT_EQ(second.Bands(), 12 - MAX_BANDS);
            EXPECT_EQ(budget.Busy(), 12);
            const BandShare beyond(budget, 1080);
            EXPECT_EQ(beyond.Bands(), 1) << "beyond the cores only the encoder thread itself";
            EXPECT_EQ(budget.Busy(), 13);
        }
        EXPECT_EQ(budget.Busy(), MAX_BANDS) << "the ended jobs' threads given back";
        const BandShare few(budget, MIN_BAND_ROWS * 2);
        EXPECT_EQ(few.Bands(), 2);
        EXPECT_EQ(budget.Busy(), MAX_BANDS + 2);
    }
    EXPECT_EQ(budget.Busy(), 0);
}

TEST(BandBudget, BandsOfAtLeastTheRowsAskedFor) {
    struct Case {
        int cores;
        int busy;
        int height;
        int leastRows;
        int bands;
    };
    // Rows divide rounding down: 2160 / 512 gives 4 bands, 1023 / 512 only 1.
    const Case cases[] = {
        {16, 0, 1080, 512, 2},       {16, 0, 2160, 512, 4},  {16, 0, 1023, 512, 1},
        {16, 0, 511, 512, 1},        {16, 14, 2160, 512, 2}, {16, 0, 100000, 512, MAX_BANDS},
        {16, 0, 1080, 0, MAX_BANDS},  // no least: every row could be a band
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BandCount(c.cores, c.busy, c.height, c.leastRows), c.bands)
            << c.cores << " cores, " << c.busy << " busy, " << c.height << " rows, at least "
            << c.leastRows;
    }
    BandBudget budget(6);
    const BandShare first(budget, 2160, 512);
    EXPECT_EQ(first.Bands(), 4);
    const BandShare second(budget, 2160, 512);
    EXPECT_EQ(second.Bands(), 2) << "the cores that are left";
}
