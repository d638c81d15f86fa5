#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "overlay/selection_editing.h"

static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

struct HitCase {
    Rect selection;
    Point p;
    int32_t expected;
    const char* why;
};

const Rect SEL{100, 200, 300, 400};
// Monitors that reach far beyond every point the drag tests use: no edge meets their far end.
const PointerReach WIDE{{-1000, -1000, 5000, 5000}};
const Rect THIN{100, 200, 104, 400};   // 4 pixels wide: both side edges can be near
const Rect SHORT{100, 200, 300, 204};  // 4 pixels tall: both top and bottom can be near

bool Contains(const Rect& r, int32_t x, int32_t y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// A pixel of the drawn frame outline (Rectangle with right and bottom one past the selection).
bool OnFrame(const Rect& s, int32_t x, int32_t y) {
    if (IsEmpty(s)) {
        return false;
    }
    const bool inBox = s.left <= x && x <= s.right && s.top <= y && y <= s.bottom;
    return inBox && (x == s.left || x == s.right || y == s.top || y == s.bottom);
}

bool TextHidden(const Rect& s, int32_t x, int32_t y) {
    return Contains(GuideTextExclusion(s), x, y);
}

}  // namespace

TEST(SelectionHitTest, EdgesCornersAndTheirLimits) {
    const HitCase cases[] = {
        {Rect{100, 200, 100, 400}, {100, 300}, HIT_NONE, "an empty selection grabs nothing"},
        {SEL, {97, 197}, HIT_TOP_LEFT, "corner from outside, 3 pixels off both edges"},
        {SEL, {103, 203}, HIT_TOP_LEFT, "corner from inside"},
        {SEL, {96, 197}, HIT_NONE, "4 pixels left of the left edge is too far"},
        {SEL, {200, 200}, HIT_TOP, "on the top edge"},
        {SEL, {200, 197}, HIT_TOP, "3 pixels above the top edge"},
        {SEL, {200, 196}, HIT_NONE, "4 pixels above the top edge"},
        {SEL, {200, 203}, HIT_TOP, "3 pixels below the top edge, inside"},
        {SEL, {310, 200}, HIT_NONE, "on the top edge's line, beyond its right end"},
        {SEL, {90, 200}, HIT_NONE, "on the top edge's line, beyond its left end"},
        {SEL, {303, 197}, HIT_TOP_RIGHT, "top-right corner from outside"},
        {SEL, {300, 300}, HIT_RIGHT, "on the right edge"},
        {SEL, {303, 300}, HIT_RIGHT, "3 pixels right of the right edge"},
        {SEL, {304, 300}, HIT_NONE, "4 pixels right of the right edge"},
        {SEL, {300, 410}, HIT_NONE, "on the right edge's line, below its end"},
        {SEL, {300, 403}, HIT_BOTTOM_RIGHT, "bottom-right corner from outside"},
        {SEL, {200, 400}, HIT_BOTTOM, "on the bottom edge"},
        {SEL, {200, 404}, HIT_NONE, "4 pixels below the bottom edge"},
        {SEL, {97, 403}, HIT_BOTTOM_LEFT, "bottom-left corner from outside"},
        {SEL, {100, 300}, HIT_LEFT, "on the left edge"},
        {SEL, {97, 300}, HIT_LEFT, "3 pixels left of the left edge"},
        {SEL, {100, 410}, HIT_NONE, "on the left edge's line, below its end"},
        {SEL, {100, 190}, HIT_NONE, "on the left edge's line, above its end"},
        {SEL, {200, 300}, HIT_NONE, "inside, away from the frame"},
        {SEL, {500, 600}, HIT_NONE, "far outside"},
        // Thin: the left edge wins wherever both side edges are near.
        {THIN, {102, 300}, HIT_LEFT, "thin, midway between the side edges"},
        {THIN, {103, 300}, HIT_LEFT, "thin, nearer the right edge but within 3 of the left"},
        {THIN, {104, 300}, HIT_RIGHT, "thin, on the right edge, 4 from the left"},
        {THIN, {102, 200}, HIT_TOP_LEFT, "thin, top corners: the left one"},
        {THIN, {102, 400}, HIT_BOTTOM_LEFT, "thin, bottom corners: the left one"},
        // Short: the edge farther from the pointer is kept, the bottom one on a tie.
        {SHORT, {200, 202}, HIT_BOTTOM, "short, midway: the bottom edge"},
        {SHORT, {200, 201}, HIT_BOTTOM, "short, nearer the top: the bottom edge"},
        {SHORT, {200, 200}, HIT_TOP, "short, on the top edge, 4 from the bottom"},
        {SHORT, {200, 203}, HIT_TOP, "short, nearer the bottom: the top edge"},
        {SHORT, {200, 199}, HIT_TOP, "short, above: only the top edge is near"},
        {SHORT, {200, 206}, HIT_BOTTOM, "short, below: only the bottom edge is near"},
        {SHORT, {100, 201}, HIT_BOTTOM_LEFT, "short, left end nearer the top"},
        {SHORT, {300, 203}, HIT_TOP_RIGHT, "short, right end nearer the bottom"},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(HitTest(c.selection, c.p), c.expected)
            << c.why << " at (" << c.p.x << ", " << c.p.y << ")";
    }
}

TEST(SelectionDrag, GrabbedEdgesFollowThePointerAndStopTwoPixelsShort) {
    struct Case {
        int32_t kind;
        Point p;
        Rect expected;
    };
    const Case cases[] = {
        {HIT_TOP_LEFT, {50, 60}, {50, 60, 300, 400}},
        {HIT_TOP_LEFT, {350, 450}, {298, 398, 300, 400}},
        {HIT_TOP, {120, 150}, {100, 150, 300, 400}},
        {HIT_TOP, {0, 500}, {100, 398, 300, 400}},
        {HIT_TOP, {0, 398}, {100, 398, 300, 400}},
        {HIT_TOP, {0, 397}, {100, 397, 300, 400}},
        {HIT_TOP_RIGHT, {350, 150}, {100, 150, 350, 400}},
        {HIT_TOP_RIGHT, {10, 450}, {100, 398, 102, 400}},
        {HIT_RIGHT, {500, 0}, {100, 200, 500, 400}},
        {HIT_RIGHT, {0, 0}, {100, 200, 102, 400}},
        {HIT_RIGHT, {101, 0}, {100, 200, 102, 400}},
        {HIT_RIGHT, {103, 0}, {100, 200, 103, 400}},
        {HIT_BOTTOM_RIGHT, {400, 500}, {100, 200, 400, 500}},
        {HIT_BOTTOM_RIGHT, {0, 0}, {100, 200, 102, 202}},
        {HIT_BOTTOM, {0, 450}, {100, 200, 300, 450}},
        {HIT_BOTTOM, {0, 100}, {100, 200, 300, 202}},
        {HIT_BOTTOM_LEFT, {50, 450}, {50, 200, 300, 450}},
        {HIT_BOTTOM_LEFT, {500, 100}, {298, 200, 300, 202}},
        {HIT_LEFT, {50, 0}, {50, 200, 300, 400}},
        {HIT_LEFT, {299, 0}, {298, 200, 300, 400}},
        {HIT_NONE, {0, 0}, SEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DragSelection(SEL, c.kind, c.p, WIDE), c.expected)
            << "kind " << c.kind << " to (" << c.p.x << ", " << c.p.y << ")";
    }
}

TEST(SelectionDrag, MovedSidesKeepTheirSpanAndOthersStay) {
    for (int32_t kind = HIT_TOP_LEFT; kind <= HIT_LEFT; ++kind) {
        for (int32_t x = 0; x <= 420; x += 7) {
            for (int32_t y = 100; y <= 520; y += 7) {
                const Rect moved = DragSelection(SEL, kind, Point{x, y}, WIDE);
                const bool horizontal = moved.left != SEL.left || moved.right != SEL.right;
                const bool vertical = moved.top != SEL.top || moved.bottom != SEL.bottom;
                if (horizontal) {
                    EXPECT_GE(moved.right - moved.left, 2) << kind << " " << x << "," << y;
                    EXPECT_TRUE(moved.left == SEL.left || moved.right == SEL.right)
                        << "only one side edge moves";
                }
                if (vertical) {
                    EXPECT_GE(moved.bottom - moved.top, 2) << kind << " " << x << "," << y;
                    EXPECT_TRUE(moved.top == SEL.top || moved.bottom == SEL.bottom)
                        << "only one of top and bottom moves";
                }
                const bool sideKind = kind == HIT_LEFT || kind == HIT_RIGHT;
                const bool topBottomKind = kind == HIT_TOP || kind == HIT_BOTTOM;
                if (sideKind) {
                    EXPECT_FALSE(vertical) << "a side edge leaves top and bottom alone";
                }
                if (topBottomKind) {
                    EXPECT_FALSE(horizontal) << "top and bottom edges leave the sides alone";
                }
            }
        }
    }
}

TEST(SelectionDrag, ANewSelectionIsTheSameInEveryDirection) {
    struct Case {
        Point a;
        Point b;
        Rect expected;
    };
    const Case cases[] = {
        {{10, 20}, {50, 80}, {10, 20, 50, 80}},     {{50, 20}, {10, 80}, {10, 20, 50, 80}},
        {{-30, -5}, {-10, 40}, {-30, -5, -10, 40}}, {{7, 9}, {7, 9}, {7, 9, 7, 9}},
        {{7, 9}, {7, 30}, {7, 9, 7, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewSelection(c.a, c.b, WIDE), c.expected);
        EXPECT_EQ(NewSelection(c.b, c.a, WIDE), c.expected) << "the reverse drag";
    }
    EXPECT_TRUE(IsEmpty(NewSelection({7, 9}, {7, 9}, WIDE))) << "a click alone selects nothing";
    EXPECT_TRUE(IsEmpty(NewSelection({7, 9}, {7, 30}, WIDE))) << "a vertical line selects nothing";
}

namespace {

// One screen of 1280 x 800.
const PointerReach SCREEN{{0, 0, 1280, 800}};
// A monitor of 1920 x 1080 and a taller one right of it: the first one's bottom row lies inside
// the desktop, and its right column has the second monitor beyond it.
const PointerReach BESIDE_TALLER{{0, 0, 1920, 1080}, {1920, 0, 3840, 2160}};

}  // namespace

TEST(SelectionEdges, TheLastColumnAndRowThePointerCanReachAreTakenIn) {
    struct Case {
        const char* why;
        const PointerReach* reach;
        Point p;
        int32_t right;
        int32_t bottom;
    };
    const Case cases[] = {
        {"the bottom-right pixel", &SCREEN, {1279, 799}, 1280, 800},
        {"one short of it: the pointer's column and row stay out", &SCREEN, {1278, 798}, 1278, 798},
        {"the last column, mid-height", &SCREEN, {1279, 400}, 1280, 400},
        {"the last row, mid-width", &SCREEN, {640, 799}, 640, 800},
        {"the top-left pixel", &SCREEN, {0, 0}, 0, 0},
        {"the first monitor's last column goes on into the second",
         &BESIDE_TALLER,
         {1919, 500},
         1919,
         500},
        {"the first monitor's bottom row, inside the desktop",
         &BESIDE_TALLER,
         {100, 1079},
         100,
         1080},
        {"the first monitor's bottom-right pixel", &BESIDE_TALLER, {1919, 1079}, 1919, 1080},
        {"the second monitor at the height where the first ends",
         &BESIDE_TALLER,
         {2000, 1079},
         2000,
         1079},
        {"the desktop's bottom-right pixel", &BESIDE_TALLER, {3839, 2159}, 3840, 2160},
        {"one short of the second monitor's far corner", &BESIDE_TALLER, {3838, 2158}, 3838, 2158},
        {"a point on no monitor keeps the rule", &BESIDE_TALLER, {100, 1500}, 100, 1500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RightEdgeAt(*c.reach, c.p), c.right) << c.why;
        EXPECT_EQ(BottomEdgeAt(*c.reach, c.p), c.bottom) << c.why;
    }
}

TEST(SelectionEdges, MonitorsLeftOfAndAboveTheOriginInClientCoordinates) {
    // A monitor left of the primary and higher up: the desktop starts at (-1280, -200).
    const std::vector<Rect> monitors{{-1280, -200, 0, 824}, {0, 0, 1920, 1080}};
    const Rect desktop{-1280, -200, 1920, 1080};
    const PointerReach reach = MonitorsInClient(monitors, desktop);
    ASSERT_EQ(reach, (PointerReach{{0, 0, 1280, 1024}, {1280, 200, 3200, 1280}}));
    // The left monitor's bottom row is inside the desktop; its right column goes on into the
    // primary wherever that one stands beside it.
    EXPECT_EQ(BottomEdgeAt(reach, {600, 1023}), 1024);
    EXPECT_EQ(RightEdgeAt(reach, {1279, 100}), 1280) << "above the primary: the last column";
    EXPECT_EQ(RightEdgeAt(reach, {1279, 500}), 1279) << "beside the primary";
    EXPECT_EQ(RightEdgeAt(reach, {3199, 1279}), 3200);
    EXPECT_EQ(BottomEdgeAt(reach, {3199, 1279}), 1280);
}

TEST(SelectionEdges, DragsToTheLastPixelTakeItInAndOneShortDoNot) {
    struct Case {
        const char* why;
        Point from;
        Point to;
        Rect expected;
    };
    const Case cases[] = {
        {"to the bottom-right pixel", {100, 100}, {1279, 799}, {100, 100, 1280, 800}},
        {"to one short of it", {100, 100}, {1278, 798}, {100, 100, 1278, 798}},
        {"the whole screen, corner to corner", {0, 0}, {1279, 799}, {0, 0, 1280, 800}},
        {"down the last column", {1279, 100}, {1279, 300}, {1279, 100, 1280, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewSelection(c.from, c.to, SCREEN), c.expected) << c.why;
        EXPECT_EQ(NewSelection(c.to, c.from, SCREEN), c.expected) << c.why << ", the other way";
    }
    // A grabbed corner or edge dragged out to the last pixel, and one short of it.
    const Rect s{100, 100, 400, 300};
    EXPECT_EQ(DragSelection(s, HIT_BOTTOM_RIGHT, {1279, 799}, SCREEN), (Rect{100, 100, 1280, 800}));
    EXPECT_EQ(DragSelection(s, HIT_BOTTOM_RIGHT, {1278, 798}, SCREEN), (Rect{100, 100, 1278, 798}));
    EXPECT_EQ(DragSelection(s, HIT_RIGHT, {1279, 5}, SCREEN), (Rect{100, 100, 1280, 300}));
    EXPECT_EQ(DragSelection(s, HIT_BOTTOM, {5, 799}, SCREEN), (Rect{100, 100, 400, 800}));
    EXPECT_EQ(DragSelection(s, HIT_TOP_RIGHT, {1279, 0}, SCREEN), (Rect{100, 0, 1280, 300}))
        << "the top edge takes the first row in as it always did";
    EXPECT_EQ(DragSelection(s, HIT_BOTTOM_LEFT, {0, 799}, SCREEN), (Rect{0, 100, 400, 800}));
}

TEST(SelectionCursor, EachHitCodeHasItsCursor) {
    struct Case {
        int32_t code;
        CursorKind expected;
    };
    const Case cases[] = {
        {HIT_NONE, CursorKind::Cross},    {HIT_TOP_LEFT, CursorKind::SizeNWSE},
        {HIT_TOP, CursorKind::SizeNS},    {HIT_TOP_RIGHT, CursorKind::SizeNESW},
        {HIT_RIGHT, CursorKind::SizeWE},  {HIT_BOTTOM_RIGHT, CursorKind::SizeNWSE},
        {HIT_BOTTOM, CursorKind::SizeNS}, {HIT_BOTTOM_LEFT, CursorKind::SizeNESW},
        {HIT_LEFT, CursorKind::SizeWE},   {9, CursorKind::Cross},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorForHit(c.code), c.expected) << "code " << c.code;
    }
}

TEST(SelectionRepaint, BandAndExcludedInside) {
    struct Case {
        Rect before;
        Rect after;
        RepaintBand expected;
        const char* why;
    };
    const Case cases[] = {
        {Rect{}, Rect{5, 5, 5, 5}, {}, "both empty: nothing"},
        {SEL, SEL, {}, "unchanged: nothing"},
        {Rect{}, SEL, {true, {84, 184, 317, 417}, false, {}}, "a new frame"},
        {SEL, Rect{40, 40, 40, 40}, {true, {84, 184, 317, 417}, false, {}}, "a frame dropped"},
        {SEL,
         {100, 200, 310, 420},
         {true, {84, 184, 327, 437}, true, {101, 201, 300, 400}},
         "grown: the common inside is left alone"},
        {{100, 200, 310, 420},
         SEL,
         {true, {84, 184, 327, 437}, true, {101, 201, 300, 400}},
         "shrunk: the same band"},
        {{0, 0, 10, 10},
         {100, 100, 110, 110},
         {true, {-16, -16, 127, 127}, false, {}},
         "apart: no common inside"},
        {SEL,
         {299, 200, 400, 400},
         {true, {84, 184, 417, 417}, false, {}},
         "one common column: no inside to spare"},
        {SEL,
         {298, 200, 400, 400},
         {true, {84, 184, 417, 417}, true, {299, 201, 300, 400}},
         "two common columns: one inside"},
    };
    for (const Case& c : cases) {
        const RepaintBand band = SelectionRepaintBand(c.before, c.after);
        EXPECT_EQ(band.Repaint, c.expected.Repaint) << c.why;
        if (c.expected.Repaint) {
            EXPECT_EQ(band.Clip, c.expected.Clip) << c.why;
            EXPECT_EQ(band.ExcludeInside, c.expected.ExcludeInside) << c.why;
        }
        if (c.expected.ExcludeInside) {
            EXPECT_EQ(band.Inside, c.expected.Inside) << c.why;
        }
    }
}

TEST(SelectionRepaint, BandCoversEveryPixelWhoseFrameOrTextChanges) {
    const Rect rects[] = {
        {20, 20, 60, 50}, {20, 20, 61, 50}, {25, 30, 60, 50}, {58, 20, 90, 40},
        {20, 20, 22, 22}, {0, 0, 4, 100},   {70, 70, 80, 75}, {21, 21, 59, 49},
    };
    for (const Rect& before : rects) {
        for (const Rect& after : rects) {
            const RepaintBand band = SelectionRepaintBand(before, after);
            for (int32_t y = -30; y < 130; ++y) {
                for (int32_t x = -30; x < 130; ++x) {
                    const bool changes = OnFrame(before, x, y) != OnFrame(after, x, y) ||
                                         TextHidden(before, x, y) != TextHidden(after, x, y);
                    if (!changes) {
                        continue;
                    }
                    const bool repainted = band.Repaint && Contains(band.Clip, x, y) &&
                                           !(band.ExcludeInside && Contains(band.Inside, x, y));
                    ASSERT_TRUE(repainted) << "pixel (" << x << ", " << y << ") from "
                                           << ::testing::PrintToString(before) << " to "
                                           << ::testing::PrintToString(after);
                }
            }
        }
    }
}

TEST(SelectionRepaint, PartsCoverTheBandLessItsInsideOnce) {
    const RepaintBand bands[] = {
        SelectionRepaintBand(SEL, {100, 200, 310, 420}),
        SelectionRepaintBand({0, 0, 10, 10}, {100, 100, 110, 110}),
        SelectionRepaintBand(SEL, {298, 200, 400, 400}),
        SelectionRepaintBand(Rect{}, SEL),
        {true, {0, 0, 50, 40}, true, {0, 0, 50, 40}},     // nothing left to paint
        {true, {0, 0, 50, 40}, true, {-10, 5, 20, 60}},   // an inside that reaches out
        {true, {0, 0, 50, 40}, false, {10, 10, 20, 20}},  // an inside not to be left out
    };
    for (const RepaintBand& band : bands) {
        const std::vector<Rect> parts = RepaintParts(band);
        const std::string which = ::testing::PrintToString(band.Clip);
        for (const Rect& part : parts) {
            EXPECT_FALSE(IsEmpty(part)) << which;
        }
        for (int32_t y = band.Clip.top - 2; y < band.Clip.bottom + 2; ++y) {
            for (int32_t x = band.Clip.left - 2; x < band.Clip.right + 2; ++x) {
                const bool wanted = Contains(band.Clip, x, y) &&
                                    !(band.ExcludeInside && Contains(band.Inside, x, y));
                const auto covering = std::count_if(
                    parts.begin(), parts.end(), [&](const Rect& r) { return Contains(r, x, y); });
                ASSERT_EQ(covering, wanted ? 1 : 0)
                    << "pixel (" << x << ", " << y << ") of the band " << which;
            }
        }
    }
    EXPECT_TRUE(RepaintParts(SelectionRepaintBand(SEL, SEL)).empty()) << "no band, no parts";
}

TEST(SelectionLayout, FrameExclusionAndTextOrigin) {
    EXPECT_EQ(FrameRectangle(SEL), (Rect{100, 200, 301, 401}));
    EXPECT_EQ(GuideTextExclusion(SEL), (Rect{84, 184, 317, 417}));
    EXPECT_EQ(GuideTextExclusion(Rect{5, 5, 5, 5}), (Rect{-11, -11, 22, 22}))
        << "an empty selection still keeps the text away";

    struct Case {
        Rect primary;
        int32_t cy;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1280, 800}, 27, {0, 760}},
        {{0, 0, 1280, 800}, 26, {0, 761}},
        {{1920, 300, 3200, 1100}, 27, {1920, 1060}},
        {{0, 0, 1280, 800}, 0, {0, 800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuideTextOrigin(c.primary, c.cy), c.expected) << "text height " << c.cy;
    }
}

namespace {

// The overlay of a 1280 x 800 desktop: a selection's right and bottom edges reach 1280 and 800,
// past the last column and row, as a drag to the last pixel puts them.
const Rect CLIENT{0, 0, 1280, 800};

struct ArrowCase {
    const char* why;
    Rect selection;
    ArrowKey key;
    bool shift;
    bool control;
    Rect expected;
};

}  // namespace

TEST(SelectionArrowKeys, MoveOrResizeByOneOrTenInsideTheClientAreaAndNeverEmpty) {
    using enum ArrowKey;
    const ArrowCase cases[] = {
        {"left moves by one", SEL, Left, false, false, {99, 200, 299, 400}},
        {"right moves by one", SEL, Right, false, false, {101, 200, 301, 400}},
        {"up moves by one", SEL, Up, false, false, {100, 199, 300, 399}},
        {"down moves by one", SEL, Down, false, false, {100, 201, 300, 401}},
        {"shift+left moves by ten", SEL, Left, true, false, {90, 200, 290, 400}},
        {"shift+right moves by ten", SEL, Right, true, false, {110, 200, 310, 400}},
        {"shift+up moves by ten", SEL, Up, true, false, {100, 190, 300, 390}},
        {"shift+down moves by ten", SEL, Down, true, false, {100, 210, 300, 410}},
        {"ctrl+left narrows by one", SEL, Left, false, true, {100, 200, 299, 400}},
        {"ctrl+right widens by one", SEL, Right, false, true, {100, 200, 301, 400}},
        {"ctrl+up shortens by one", SEL, Up, false, true, {100, 200, 300, 399}},
        {"ctrl+down lengthens by one", SEL, Down, false, true, {100, 200, 300, 401}},
        {"ctrl+shift+left narrows by ten", SEL, Left, true, true, {100, 200, 290, 400}},
        {"ctrl+shift+right widens by ten", SEL, Right, true, true, {100, 200, 310, 400}},
        {"ctrl+shift+up shortens by ten", SEL, Up, true, true, {100, 200, 300, 390}},
        {"ctrl+shift+down lengthens by ten", SEL, Down, true, true, {100, 200, 300, 410}},
        // At the edges of the client area a step goes only as far as the edge, no further.
        {"left at the left edge stays", {0, 10, 50, 60}, Left, false, false, {0, 10, 50, 60}},
        {"shift+left 4 from the edge goes 4", {4, 10, 54, 60}, Left, true, false, {0, 10, 50, 60}},
        {"up at the top edge stays", {10, 0, 60, 50}, Up, false, false, {10, 0, 60, 50}},
        {"shift+up 3 from the top goes 3", {10, 3, 60, 53}, Up, true, false, {10, 0, 60, 50}},
        {"right onto the last column",
         {1200, 10, 1279, 60},
         Right,
         false,
         false,
         {1201, 10, 1280, 60}},
        {"right with the last column in stays",
         {1200, 10, 1280, 60},
         Right,
         false,
         false,
         {1200, 10, 1280, 60}},
        {"shift+right 5 from the edge goes 5",
         {1200, 10, 1275, 60},
         Right,
         true,
         false,
         {1205, 10, 1280, 60}},
        {"shift+down 2 from the edge goes 2",
         {10, 700, 60, 798},
         Down,
         true,
         false,
         {10, 702, 60, 800}},
        {"ctrl+right takes the last column in",
         {1200, 10, 1279, 60},
         Right,
         false,
         true,
         {1200, 10, 1280, 60}},
        {"ctrl+right stops past the last column",
         {1200, 10, 1280, 60},
         Right,
         false,
         true,
         {1200, 10, 1280, 60}},
        {"ctrl+shift+down stops past the last row",
         {10, 700, 60, 795},
         Down,
         true,
         true,
         {10, 700, 60, 800}},
        {"the whole width stays put", {0, 10, 1280, 60}, Right, true, false, {0, 10, 1280, 60}},
        // Shrinking stops at one pixel: the selection never becomes empty.
        {"ctrl+left on one column stays",
         {100, 200, 101, 400},
         Left,
         false,
         true,
         {100, 200, 101, 400}},
        {"ctrl+shift+left on five columns leaves one",
         {100, 200, 105, 400},
         Left,
         true,
         true,
         {100, 200, 101, 400}},
        {"ctrl+shift+up on three rows leaves one",
         {100, 200, 300, 203},
         Up,
         true,
         true,
         {100, 200, 300, 201}},
        // Nothing selected: nothing to move.
        {"an empty selection stays empty",
         {100, 200, 100, 200},
         Right,
         false,
         false,
         {100, 200, 100, 200}},
        {"a zero-height selection stays",
         {100, 200, 300, 200},
         Down,
         false,
         true,
         {100, 200, 300, 200}},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.why);
        const Rect after = ArrowKeySelection(c.selection, c.key, c.shift, c.control, CLIENT);
        EXPECT_EQ(after, c.expected);
        if (!IsEmpty(c.selection)) {
            EXPECT_FALSE(IsEmpty(after));
            EXPECT_GE(after.left, CLIENT.left);
            EXPECT_GE(after.top, CLIENT.top);
            EXPECT_LE(after.right, CLIENT.right);
            EXPECT_LE(after.bottom, CLIENT.bottom);
        }
    }
}

TEST(SizeReadout, StandsBelowTheSelectionElseAboveElseInsideAndStaysOnScreen) {
    constexpr int32_t TEXT_W = 80, TEXT_H = 20;
    constexpr int32_t PLATE_W = TEXT_W + 2 * READOUT_PADDING,
                      PLATE_H = TEXT_H + 2 * READOUT_PADDING;
    const struct {
        const char* why;
        Rect selection;
        Point topLeft;
    } cases[] = {
        {"below, under the left edge", SEL, {100, 400 + TEXT_MARGIN_AFTER}},
        {"above when the bottom is near",
         {100, 500, 300, 790},
         {100, 500 - TEXT_MARGIN_BEFORE - PLATE_H}},
        {"below when it just fits",
         {100, 500, 300, 800 - TEXT_MARGIN_AFTER - PLATE_H},
         {100, 800 - PLATE_H}},
        {"inside when neither fits", {100, 10, 300, 790}, {100, 10 + READOUT_PADDING}},
        {"moved left into the screen",
         {1250, 100, 1270, 200},
         {1280 - PLATE_W, 200 + TEXT_MARGIN_AFTER}},
        {"never left of the screen", {-5, 100, 50, 200}, {0, 200 + TEXT_MARGIN_AFTER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Rect plate = SizeReadoutPlate(c.selection, TEXT_W, TEXT_H, CLIENT);
        EXPECT_EQ(plate,
                  (Rect{c.topLeft.x, c.topLeft.y, c.topLeft.x + PLATE_W, c.topLeft.y + PLATE_H}));
        EXPECT_GE(plate.left, CLIENT.left);
        EXPECT_LE(plate.right, CLIENT.right);
    }
}
