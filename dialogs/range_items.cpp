#include "dialogs/range_items.h"

#include "resources/resource.h"
#include "settings/settings.h"

namespace {

// By range value.
constexpr uint32_t RANGE_COMMANDS[RANGE_COUNT] = {ID_RANGE_DESKTOP, ID_RANGE_CURSOR_MONITOR,
                                                  ID_RANGE_ACTIVE_WINDOW, ID_RANGE_ASK_EACH_TIME,
                                                  ID_RANGE_PRESET};

}  // namespace

uint32_t RangeMenuCommand(int32_t range) {
    return IsRangeValue(range) ? RANGE_COMMANDS[range] : 0;
}

std::optional<int32_t> RangeOfMenuCommand(uint32_t command) {
    for (int32_t range = 0; range < RANGE_COUNT; ++range) {
        if (RANGE_COMMANDS[range] == command) {
            return range;
        }
    }
    return std::nullopt;
}
