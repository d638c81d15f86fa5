#pragma once
// The one band budget of the process: every encoder job, PNG or JPEG, shares the machine's
// cores through it.

#include "encode/band_budget.h"

BandBudget& ProcessBandBudget();
