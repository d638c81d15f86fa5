/*
 * Sizes the budget from the system's processor count on the first call, then keeps it.
 */
#include "encode/process_band_budget_win.h"

#include <windows.h>

BandBudget& ProcessBandBudget() {
    static BandBudget budget([] {
        SYSTEM_INFO system{};
        ::GetSystemInfo(&system);
        return static_cast<int>(system.dwNumberOfProcessors);
    }());
    return budget;
}
