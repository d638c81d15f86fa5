#pragma once
// The one band budget of the process: every encoder job, PNG or JPEG, shares the machine's
// cores through it.

#include "encode/band_budget.h"
#include "encode/band_runner.h"
#include "encode/band_threads_win.h"

BandBudget& ProcessBandBudget();

// Calls write(bands, runner) with the band count that the process's budget gives an image of
// `height` rows in bands of `leastRows` rows or more, and the band threads as the runner; the
// threads stay counted until it returns. Answers what write answers.
template <class Write>
bool WriteOnBandThreads(int height, int leastRows, Write&& write) {
    const BandShare share(ProcessBandBudget(), height, leastRows);
    BandThreads threads;
    BandRunner& runner = threads;
    return write(share.Bands(), runner);
}
