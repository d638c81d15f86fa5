#include "encode/band_budget.h"

#include <algorithm>

int BandCount(int cores, int busy, int height, int leastRows) {
    const int free = std::max(0, cores - std::max(0, busy));
    const int byRows = std::max(1, height / std::max(1, leastRows));
    return std::max(1, std::min({free, byRows, MAX_BANDS}));
}

int BandBudget::Take(int height, int leastRows) {
    int busy = busy_.load();
    for (;;) {
        const int bands = BandCount(cores_, busy, height, leastRows);
        // Another job may have taken threads meanwhile; then decide again on the new count.
        if (busy_.compare_exchange_weak(busy, busy + bands)) {
            return bands;
        }
    }
}
