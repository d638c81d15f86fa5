#include <gtest/gtest.h>

#include "overlay/cursor_clamp.h"

namespace {

const Rect DESKTOP{0, 0, 1280, 800};
const Rect WORK{0, 0, 1280, 770};  // a 30-pixel task bar along the bottom

}  // namespace

TEST(CursorClamp, CursorsInsideTheRangeAreLeftAlone) {
    const Point inside[] = {
        {640, 400},   // the middle
        {1279, 400},  // the work area's rightmost column
        {640, 769},   // its bottom row
        {1279, 769},  // its bottom-right pixel
        {1, 1},       // the first allowed column and row
    };
    for (const Point& p : inside) {
        EXPECT_EQ(ClampIntoWorkArea(p, WORK), p);
        EXPECT_FALSE(CursorMoveIntoWorkArea(p, WORK, DESKTOP).has_value())
            << "nothing injected at (" << p.x << ", " << p.y << ")";
    }
}

TEST(CursorClamp, CursorsOutsideAreMovedInWithAbsoluteCoordinates) {
    struct Case {
        Point cursor;
        Rect work;
        Rect desktop;
        AbsoluteMove expected;
        const char* why;
    };
    const Case cases[] = {
        {{640, 785}, WORK, DESKTOP, {{640, 769}, 32793, 63074}, "on the task bar: bottom row"},
        {{0, 400}, WORK, DESKTOP, {{1, 400}, 51, 32809}, "leftmost column"},
        {{640, 0}, WORK, DESKTOP, {{640, 1}, 32793, 82}, "top row"},
        {{0, 0}, WORK, DESKTOP, {{1, 1}, 51, 82}, "top-left corner"},
        {{1280, 800}, WORK, DESKTOP, {{1279, 769}, 65535, 63074}, "past the bottom-right"},
        {{10, 10}, Rect{20, 20, 1280, 770}, DESKTOP, {{21, 21}, 1076, 1722}, "a task bar top-left"},
        {{-1920, 1050},
         Rect{-1920, 0, 0, 1040},
         Rect{-1920, 0, 1280, 1080},
         {{-1919, 1039}, 20, 63106},
         "a monitor left of the primary one"},
        {{0, 0},
         Rect{0, 0, 7, 7},
         Rect{0, 0, 7, 7},
         {{1, 1}, 10923, 10923},
         "10922.5 rounds away from zero"},
    };
    for (const Case& c : cases) {
        const auto move = CursorMoveIntoWorkArea(c.cursor, c.work, c.desktop);
        ASSERT_TRUE(move.has_value()) << c.why;
        EXPECT_EQ(move->Target, c.expected.Target) << c.why;
        EXPECT_EQ(move->Dx, c.expected.Dx) << c.why;
        EXPECT_EQ(move->Dy, c.expected.Dy) << c.why;
    }
}

TEST(CursorClamp, LowerBoundIsAppliedFirst) {
    // In a work area too small for the range the upper bound decides.
    EXPECT_EQ(ClampIntoWorkArea({0, 0}, Rect{10, 10, 11, 11}), (Point{10, 10}));
    EXPECT_EQ(ClampIntoWorkArea({50, 50}, Rect{10, 10, 11, 11}), (Point{10, 10}));
}

TEST(CursorClamp, AbsoluteCoordinatesSpanTheVirtualDesktop) {
    struct Case {
        int32_t pixel;
        int32_t start;
        int32_t extent;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0, 1280, 0},         {1279, 0, 1280, 65535},
        {-1920, -1920, 3200, 0}, {1279, -1920, 3200, 65535},
        {10, 0, 1280, 512},      {10, 0, 800, 820},
        {1, 0, 7, 10923},        {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsoluteInputCoordinate(c.pixel, c.start, c.extent), c.expected)
            << c.pixel << " on " << c.start << "+" << c.extent;
    }
}
