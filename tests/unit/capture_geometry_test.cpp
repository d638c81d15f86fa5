/*
 * Runs a table of monitor layouts through the planners for the whole desktop, the monitor under
 * the cursor, the active window and a preset region. A plan holds Bounds, the part of the desktop
 * that becomes the image, and an optional Clip that limits the copy. The test picks the planner by
 * the case's source, compares its plan with the expected one and then checks which image parts the
 * monitors fill. Monitors, cursor and window rectangles come from the table, so the expected plans
 * do not depend on the displays of the machine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "capture/monitor_geometry.h"

// GoogleTest finds this operator through the argument's type and uses it for failed comparisons,
// also for each element of a vector of rectangles.
static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Uses the operator for Rect, so it has to stay below it. A plan without a clip prints "none",
// which tells it apart from one whose clip equals its bounds.
static std::ostream& operator<<(std::ostream& out, const CopyPlan& plan) {
    out << "bounds " << plan.Bounds << " clip ";
    if (plan.Clip) {
        return out << *plan.Clip;
    }
    return out << "none";
}

namespace {

// A monitor with its task bar along the bottom, and monitors without one.
const DisplayMonitor PRIMARY{{0, 0, 640, 480}, {0, 0, 640, 440}};
// Touches PRIMARY's right edge but sits 120 rows higher, so the two together leave corners of
// their bounding box that no monitor covers.
const DisplayMonitor RIGHT_TALL{{640, -120, 960, 360}, {640, -120, 960, 360}};
const DisplayMonitor LEFT{{-640, 0, 0, 480}, {-640, 0, 0, 480}};
// Leaves a gap of 360 columns after PRIMARY, in which the centre of a window can lie on no
// monitor.
const DisplayMonitor FAR_RIGHT{{1000, 0, 1640, 480}, {1000, 0, 1640, 480}};
// Two narrow monitors that meet at x = -1, where truncation and flooring of a centre differ.
const DisplayMonitor NARROW_LEFT{{-100, 0, -1, 100}, {-100, 0, -1, 100}};
// Right edges are exclusive, so column -1 belongs to this monitor. A maximised frame from x = -4
// to 1 is cut to -1 to 1 here, but would be cut to -4 to -1 on NARROW_LEFT, so the expected plan
// shows which way the centre was rounded.
const DisplayMonitor NARROW_RIGHT{{-1, 0, 100, 100}, {-1, 0, 100, 90}};

// Chooses the planner and with it the inputs that count: Desktop reads only the monitors,
// CursorMonitor also the cursor, ActiveWindow the two window rectangles and the maximised flag,
// Rect the preset region.
enum class Source { Desktop, CursorMonitor, ActiveWindow, Rect };

// The table fills this with designated initialisers, which must follow the order of declaration,
// so moving a field breaks the cases. Fields left out keep the defaults given here.
struct LayoutCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest allows there.
    const char* name;
    std::vector<DisplayMonitor> monitors;
    Source source;
    Rect rect{};                          // the preset region
    Point cursor{};                       // the cursor position
    std::optional<Rect> extendedFrame{};  // what the compositor answers for the active window
    std::optional<Rect> windowRect{};     // what the window rectangle query answers
    // When set, the frame is cut to the work area of the one monitor at or nearest its centre;
    // otherwise it may span several monitors and cover a task bar.
    bool maximised = false;
    // Left out, it means that the planner must give no plan at all.
    std::optional<CopyPlan> expected{};
    // Counted from the top left corner of Bounds, not in desktop coordinates. With Bounds from
    // (600, -120), the part of PRIMARY from (600, 0) to (640, 100) becomes (0, 120, 40, 220).
    std::vector<Rect> painted{};  // the parts of the image that the copy paints, in monitor order
};

// Lets GoogleTest show a case by its name instead of dumping the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class CaptureGeometry : public testing::TestWithParam<LayoutCase> {};

TEST_P(CaptureGeometry, PlansTheCopyAndPaintsOnlyMonitorPixels) {
    const LayoutCase& c = GetParam();
    const MonitorList layout(c.monitors);
    std::optional<CopyPlan> plan;
    switch (c.source) {
        case Source::Desktop: {
            // No desktop case expects these numbers, so the comparison below fails if the planner
            // leaves its output unwritten.
            Rect desktopRect{1, 2, 3, 4};
            plan = PlanDesktopCopy(layout, &desktopRect);
            // The bounding box is reported also when it is empty.
            EXPECT_EQ(desktopRect, plan ? plan->Bounds : EmptyAccumulator());
            // The output pointer is optional, and leaving it out must not change the plan.
            EXPECT_EQ(PlanDesktopCopy(layout), plan);
            break;
        }
        case Source::CursorMonitor:
            // A cursor off all monitors still gives a plan: (100, 600) is 121 rows below PRIMARY's
            // last row and farther from RIGHT_TALL, so PRIMARY is taken whole.
            plan = PlanCursorMonitorCopy(layout, c.cursor);
            break;
        case Source::ActiveWindow:
            // The frame is settled first: the compositor's answer if there is one, else the window
            // rectangle, else the zero rectangle. The frame (-8, -8, 648, 448) has its centre on
            // PRIMARY, so maximised it shrinks to the work area (0, 0, 640, 440). Not maximised it
            // keeps 8 columns on RIGHT_TALL, and as that monitor reaches above y = 0, also the 8
            // rows there.
            plan = PlanActiveWindowCopy(layout, ActiveWindowFrame(c.extendedFrame, c.windowRect),
                                        c.maximised);
            break;
        case Source::Rect: {
            // Bounds shrink to what is visible while Clip stays the region as asked: (-100, -50,
            // 100, 60) on PRIMARY gives Bounds (0, 0, 100, 60) and the unchanged region as Clip.
            plan = PlanRectCopy(layout, c.rect);
            const std::optional<Rect> visible = VisiblePart(layout, c.rect);
            EXPECT_EQ(visible.has_value(), plan.has_value());
            // A failed EXPECT_EQ does not stop the test, so both are checked again before they are
            // dereferenced.
            if (visible && plan) {
                EXPECT_EQ(*visible, plan->Bounds);
            }
            break;
        }
    }
    // Two empty optionals compare equal, so this also covers the cases that expect no plan. It
    // ends the case on a mismatch, because the painted parts mean nothing for a wrong plan.
    ASSERT_EQ(plan, c.expected);
    if (!plan) {
        EXPECT_TRUE(c.painted.empty()) << "the case expects pixels of a null image";
        return;
    }
    // Takes the same monitors as the layout, in the order of the case, which decides the order of
    // the parts: with LEFT listed second, its part at image column 0 comes second too.
    const std::vector<Rect> painted = PaintedImageParts(c.monitors, *plan);
    EXPECT_EQ(painted, c.painted);
    const Rect image{0, 0, Width(plan->Bounds), Height(plan->Bounds)};
    for (const Rect& part : painted) {
        // The intersection equals the part only if the part lies wholly inside the image, so a
        // negative offset or an edge past the width or height shows up here.
        EXPECT_EQ(Intersect(part, image), part) << part << " runs off the image " << image;
    }
}

// Each case becomes a test of its own. Besides plain layouts the table holds regions that yield no
// plan: one without width, one with its edges swapped, and one at (100, -100, 200, -10) that lies
// inside the bounding box of the desktop but on no monitor. A part that ends early is expected
// where a monitor does: the window from y = 100 to 400 across PRIMARY and RIGHT_TALL gets 300
// painted rows on the first but only 260 on the second, which ends at 360.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CaptureGeometry,
    testing::Values(
        // The whole desktop.
        LayoutCase{.name = "OneMonitorDesktop",
                   .monitors = {PRIMARY},
                   .source = Source::Desktop,
                   .expected = CopyPlan{{0, 0, 640, 480}, std::nullopt},
                   .painted = {{0, 0, 640, 480}}},
        // 960 x 600 from (0, -120): nothing above the first monitor or below the second.
        LayoutCase{.name = "SideBySideDifferentHeights",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::Desktop,
                   .expected = CopyPlan{{0, -120, 960, 480}, std::nullopt},
                   .painted = {{0, 120, 640, 600}, {640, 0, 960, 480}}},
        // Image column 0 shows x = -640; the primary starts at column 640.
        LayoutCase{.name = "MonitorLeftOfPrimary",
                   .monitors = {PRIMARY, LEFT},
                   .source = Source::Desktop,
                   .expected = CopyPlan{{-640, 0, 640, 480}, std::nullopt},
                   .painted = {{640, 0, 1280, 480}, {0, 0, 640, 480}}},
        LayoutCase{.name = "NoMonitorsNoDesktop", .monitors = {}, .source = Source::Desktop},

        // The monitor under the cursor, task bar included.
        LayoutCase{.name = "CursorOnSecondMonitor",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::CursorMonitor,
                   .cursor = {700, -100},
                   .expected = CopyPlan{{640, -120, 960, 360}, Rect{640, -120, 960, 360}},
                   .painted = {{0, 0, 320, 480}}},
        LayoutCase{.name = "CursorOnTaskBarTakesWholeMonitor",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::CursorMonitor,
                   .cursor = {10, 470},
                   .expected = CopyPlan{{0, 0, 640, 480}, Rect{0, 0, 640, 480}},
                   .painted = {{0, 0, 640, 480}}},
        LayoutCase{.name = "CursorRightOfAllTakesNearest",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::CursorMonitor,
                   .cursor = {2000, 0},
                   .expected = CopyPlan{{640, -120, 960, 360}, Rect{640, -120, 960, 360}},
                   .painted = {{0, 0, 320, 480}}},
        LayoutCase{.name = "CursorBelowPrimaryTakesNearest",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::CursorMonitor,
                   .cursor = {100, 600},
                   .expected = CopyPlan{{0, 0, 640, 480}, Rect{0, 0, 640, 480}},
                   .painted = {{0, 0, 640, 480}}},
        LayoutCase{
            .name = "CursorWithoutMonitors", .monitors = {}, .source = Source::CursorMonitor},

        // A preset region: the bounding box of its visible part, copied only inside the region.
        LayoutCase{.name = "PresetInside",
                   .monitors = {PRIMARY},
                   .source = Source::Rect,
                   .rect = {100, 50, 300, 150},
                   .expected = CopyPlan{{100, 50, 300, 150}, Rect{100, 50, 300, 150}},
                   .painted = {{0, 0, 200, 100}}},
        LayoutCase{.name = "PresetPartlyOff",
                   .monitors = {PRIMARY},
                   .source = Source::Rect,
                   .rect = {-100, -50, 100, 60},
                   .expected = CopyPlan{{0, 0, 100, 60}, Rect{-100, -50, 100, 60}},
                   .painted = {{0, 0, 100, 60}}},
        LayoutCase{.name = "PresetAcrossMonitorsOfDifferentHeights",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::Rect,
                   .rect = {600, -200, 700, 100},
                   .expected = CopyPlan{{600, -120, 700, 100}, Rect{600, -200, 700, 100}},
                   .painted = {{0, 120, 40, 220}, {40, 0, 100, 220}}},
        LayoutCase{.name = "PresetInGapBetweenMonitors",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::Rect,
                   .rect = {100, -100, 200, -10}},
        LayoutCase{.name = "PresetWhollyOff",
                   .monitors = {PRIMARY},
                   .source = Source::Rect,
                   .rect = {1000, 1000, 1100, 1100}},
        LayoutCase{.name = "PresetWithoutWidth",
                   .monitors = {PRIMARY},
                   .source = Source::Rect,
                   .rect = {10, 10, 10, 50}},
        LayoutCase{.name = "PresetUpsideDown",
                   .monitors = {PRIMARY},
                   .source = Source::Rect,
                   .rect = {300, 200, 100, 100}},
        LayoutCase{.name = "PresetAllZero", .monitors = {PRIMARY}, .source = Source::Rect},

        // The active window.
        LayoutCase{.name = "MaximisedCutToWorkArea",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{-8, -8, 648, 448},
                   .maximised = true,
                   .expected = CopyPlan{{0, 0, 640, 440}, Rect{0, 0, 640, 440}},
                   .painted = {{0, 0, 640, 440}}},
        // The same frame, not maximised, keeps its overhang onto the neighbour.
        LayoutCase{.name = "SameFrameNotMaximisedCutToMonitors",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{-8, -8, 648, 448},
                   .expected = CopyPlan{{0, -8, 648, 448}, Rect{0, -8, 648, 448}},
                   .painted = {{0, 8, 640, 456}, {640, 0, 648, 368}}},
        LayoutCase{.name = "WindowStraddlingTwoMonitors",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{600, 100, 700, 400},
                   .expected = CopyPlan{{600, 100, 700, 400}, Rect{600, 100, 700, 400}},
                   .painted = {{0, 0, 40, 300}, {40, 0, 100, 260}}},
        // Centre x = (-4 + 1) / 2 = -1 lies on the right monitor; floored it would be -2.
        LayoutCase{.name = "MaximisedProbeTruncatesTowardZero",
                   .monitors = {NARROW_LEFT, NARROW_RIGHT},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{-4, 10, 1, 20},
                   .maximised = true,
                   .expected = CopyPlan{{-1, 10, 1, 20}, Rect{-1, 10, 1, 20}},
                   .painted = {{0, 0, 2, 10}}},
        // Centre (800, 150) is on no monitor; the primary is 161 pixels away, the other 200.
        LayoutCase{.name = "MaximisedProbeOffDisplaysTakesNearest",
                   .monitors = {PRIMARY, FAR_RIGHT},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{600, 100, 1000, 200},
                   .maximised = true,
                   .expected = CopyPlan{{600, 100, 640, 200}, Rect{600, 100, 640, 200}},
                   .painted = {{0, 0, 40, 100}}},
        LayoutCase{.name = "MaximisedWithoutMonitors",
                   .monitors = {},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{0, 0, 640, 480},
                   .maximised = true},
        LayoutCase{.name = "WindowOnNoMonitor",
                   .monitors = {PRIMARY, RIGHT_TALL},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{2000, 2000, 2100, 2100}},
        // Without a compositor the window rectangle is the frame.
        LayoutCase{.name = "FrameFromWindowRectWithoutCompositor",
                   .monitors = {PRIMARY},
                   .source = Source::ActiveWindow,
                   .windowRect = Rect{100, 100, 300, 200},
                   .expected = CopyPlan{{100, 100, 300, 200}, Rect{100, 100, 300, 200}},
                   .painted = {{0, 0, 200, 100}}},
        LayoutCase{.name = "MaximisedFrameFromWindowRectWithoutCompositor",
                   .monitors = {PRIMARY},
                   .source = Source::ActiveWindow,
                   .windowRect = Rect{-8, -8, 648, 488},
                   .maximised = true,
                   .expected = CopyPlan{{0, 0, 640, 440}, Rect{0, 0, 640, 440}},
                   .painted = {{0, 0, 640, 440}}},
        LayoutCase{.name = "CompositorFramePreferredToWindowRect",
                   .monitors = {PRIMARY},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{107, 100, 293, 193},
                   .windowRect = Rect{100, 100, 300, 200},
                   .expected = CopyPlan{{107, 100, 293, 193}, Rect{107, 100, 293, 193}},
                   .painted = {{0, 0, 186, 93}}},
        // No frame at all gives the zero rectangle, which lies on no monitor, maximised or not.
        LayoutCase{.name = "ZeroFrame",
                   .monitors = {PRIMARY},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{}},
        LayoutCase{.name = "ZeroFrameMaximised",
                   .monitors = {PRIMARY},
                   .source = Source::ActiveWindow,
                   .extendedFrame = Rect{},
                   .maximised = true},
        LayoutCase{.name = "NoFrameAtAll",
                   .monitors = {PRIMARY},
                   .source = Source::ActiveWindow,
                   .maximised = true}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
