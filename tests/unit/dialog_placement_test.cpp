#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "framework/dialog_placement.h"

namespace {

using fw::PlaceOnAxis;
using fw::Span;

// The work area of a 1280 x 800 screen with a 30-pixel task bar along the bottom, one axis each.
const Span WORK_X{0, 1280};
const Span WORK_Y{0, 770};
// A second monitor to the right of it, with its task bar along its left edge.
const Span SECOND_X{1280 + 60, 1280 + 1920};

constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

}  // namespace

TEST(DialogPlacement, CentresOnTheGivenSpanAndKeepsInsideTheWorkArea) {
    struct Case {
        int32_t length;
        Span over;
        Span keepIn;
        int32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {547, WORK_X, WORK_X, 366, "on the work area: 733 left over, the odd pixel after it"},
        {445, WORK_Y, WORK_Y, 162, "on the work area's height, the task bar left out"},
        {540, {0, 1280}, WORK_X, 370, "an even leftover splits evenly"},
        {365, {366, 913}, WORK_X, 457, "over an owner: the two centres meet"},
        {365, {1100, 1647}, WORK_X, 915, "an owner hanging off the right end: kept inside"},
        {365, {-400, 147}, WORK_X, 0, "an owner hanging off the left end: kept inside"},
        {183, {700, 760}, WORK_Y, 587, "over a low owner: the bottom stays above the task bar"},
        {365,
         {1200, 1747},
         SECOND_X,
         1340,
         "over an owner on the second monitor: off its task bar"},
        {365, {3000, 3547}, SECOND_X, 2835, "and pulled back from the second monitor's far edge"},
        {1400, WORK_X, WORK_X, 0, "longer than the work area: its start stays on screen"},
        {1280, WORK_X, WORK_X, 0, "exactly as long as the work area"},
        {547, {-1920, 0}, {-1920, 0}, -1234, "a monitor left of the primary one"},
        {548, {-1921, 0}, {-1921, 0}, -1235, "left of the origin the odd pixel goes after it too"},
        {100, {MAX - 1000, MAX}, {MAX - 1000, MAX}, MAX - 550, "no overflow at the top end"},
        {100, {MIN, MIN + 1000}, {MIN, MIN + 1000}, MIN + 450, "no overflow at the bottom end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOnAxis(c.length, c.over, c.keepIn), c.expected) << c.why;
    }
}
