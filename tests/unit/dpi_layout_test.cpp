#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "overlay/dpi_layout.h"
#include "overlay/guide_text_size.h"

static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr int32_t DPI_100 = 96;
constexpr int32_t DPI_125 = 120;
constexpr int32_t DPI_150 = 144;
constexpr int32_t DPI_175 = 168;
constexpr int32_t DPI_200 = 192;

DisplayMonitor Monitor(Rect monitor, Rect work, int32_t dpi) {
    return DisplayMonitor{monitor, work, dpi};
}

// A 150 % laptop panel of 2880 × 1800 with its task bar, and a 1920 × 1080 monitor at 100 %.
const Rect LAPTOP{0, 0, 2880, 1800};
const Rect LAPTOP_WORK{0, 0, 2880, 1728};

struct Row {
    const char* name;
    DesktopScene scene;
    int32_t systemDpi;  // the primary monitor's, as Windows takes it at sign-in
    ShotGeometry physical;
    ShotGeometry systemAware;
};

// A system-aware overlay draws its text at the system DPI everywhere, and Windows stretches its
// picture on each monitor at another DPI.
std::vector<OverlayOnMonitor> Text(std::vector<int32_t> monitorDpis, int32_t systemDpi) {
    std::vector<OverlayOnMonitor> overlay;
    for (int32_t dpi : monitorDpis) {
        overlay.push_back({GuideTextHeight(systemDpi), dpi != systemDpi});
    }
    return overlay;
}

// The program's overlay draws its text at each monitor's own DPI, never stretched.
std::vector<OverlayOnMonitor> OwnText(std::vector<int32_t> dpis) {
    std::vector<OverlayOnMonitor> overlay;
    for (int32_t dpi : dpis) {
        overlay.push_back({GuideTextHeight(dpi), false});
    }
    return overlay;
}

// Each desktop with the cursor, the active window and the dragged region where the other scale
// shows: the cursor and the window on the monitor whose DPI is not the system DPI, the region
// across the boundary. The primary monitor comes first, as Windows enumerates it.
// Fields of ShotGeometry: desktop, cursor monitor, active window, region, preset, cover, overlay.
const std::vector<Row> MIXED = {
    {"150% laptop primary, 100% monitor right",
     {{Monitor(LAPTOP, LAPTOP_WORK, DPI_150),
       Monitor({2880, 0, 4800, 1080}, {2880, 0, 4800, 1040}, DPI_100)},
      {3500, 500},
      {3000, 100, 4000, 900},
      false,
      {2500, 200},
      {3200, 600}},
     DPI_150,
     {Rect{0, 0, 4800, 1800}, Rect{2880, 0, 4800, 1080}, Rect{3000, 100, 4000, 900},
      Rect{2500, 200, 3200, 600}, Rect{2500, 200, 3200, 600}, Rect{0, 0, 4800, 1800},
      OwnText({DPI_150, DPI_100})},
     // The monitor seen half as large again: the desktop and the monitor shots run 960 pixels
     // past its right edge and 540 below it, the region's far corner lands further out.
     {Rect{0, 0, 5760, 1800}, Rect{2880, 0, 5760, 1620}, Rect{3000, 100, 4000, 900},
      Rect{2500, 200, 3360, 900}, Rect{2500, 200, 3360, 900}, Rect{0, 0, 5760, 1800},
      Text({DPI_150, DPI_100}, DPI_150)}},
    {"150% laptop primary, 100% monitor left",
     {{Monitor(LAPTOP, LAPTOP_WORK, DPI_150),
       Monitor({-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, DPI_100)},
      {-1000, 500},
      {-1800, 100, -200, 900},
      false,
      {-300, 200},
      {400, 600}},
     DPI_150,
     {Rect{-1920, 0, 2880, 1800}, Rect{-1920, 0, 0, 1080}, Rect{-1800, 100, -200, 900},
      Rect{-300, 200, 400, 600}, Rect{-300, 200, 400, 600}, Rect{-1920, 0, 2880, 1800},
      OwnText({DPI_150, DPI_100})},
     // The monitor seen reaching 960 pixels into the laptop: its shot holds a third of the
     // laptop, and the region's corner on it jumps onto the laptop.
     {Rect{-1920, 0, 2880, 1800}, Rect{-1920, 0, 960, 1620}, Rect{-1800, 100, -200, 900},
      Rect{400, 300, 510, 600}, Rect{400, 300, 510, 600}, Rect{-1920, 0, 2880, 1800},
      Text({DPI_150, DPI_100}, DPI_150)}},
    {"100% monitor primary, 150% laptop right",
     {{Monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, DPI_100),
       Monitor({1920, 0, 4800, 1800}, {1920, 0, 4800, 1728}, DPI_150)},
      {3000, 900},
      {2400, 300, 4400, 1500},
      false,
      {1500, 200},
      {3120, 800}},
     DPI_100,
     {Rect{0, 0, 4800, 1800}, Rect{1920, 0, 4800, 1800}, Rect{2400, 300, 4400, 1500},
      Rect{1500, 200, 3120, 800}, Rect{1500, 200, 3120, 800}, Rect{0, 0, 4800, 1800},
      OwnText({DPI_100, DPI_150})},
     // The laptop seen at two thirds: every shot of it is cut to its top-left two thirds.
     {Rect{0, 0, 3840, 1200}, Rect{1920, 0, 3840, 1200}, Rect{2400, 300, 3840, 1200},
      Rect{1500, 200, 2720, 533}, Rect{1500, 200, 2720, 533}, Rect{0, 0, 3840, 1200},
      Text({DPI_100, DPI_150}, DPI_100)}},
    {"100% monitor primary, 150% laptop left, window maximised on the laptop",
     {{Monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, DPI_100),
       Monitor({-2880, 0, 0, 1800}, {-2880, 0, 0, 1728}, DPI_150)},
      {-500, 900},
      {-2880, 0, 0, 1728},
      true,
      {-600, 200},
      {500, 700}},
     DPI_100,
     {Rect{-2880, 0, 1920, 1800}, Rect{-2880, 0, 0, 1800}, Rect{-2880, 0, 0, 1728},
      Rect{-600, 200, 500, 700}, Rect{-600, 200, 500, 700}, Rect{-2880, 0, 1920, 1800},
      OwnText({DPI_100, DPI_150})},
     // The laptop seen at two thirds from its left edge: a gap of 960 pixels opens before the
     // primary, the maximised window is cut to the seen work area, the region starts 760
     // pixels too far left.
     {Rect{-2880, 0, 1920, 1200}, Rect{-2880, 0, -960, 1200}, Rect{-2880, 0, -960, 1152},
      Rect{-1360, 133, 500, 700}, Rect{-1360, 133, 500, 700}, Rect{-2880, 0, 1920, 1200},
      Text({DPI_100, DPI_150}, DPI_100)}},
    {"200% laptop primary, 100% monitor above",
     {{Monitor({0, 0, 3840, 2160}, {0, 0, 3840, 2100}, DPI_200),
       Monitor({0, -1080, 1920, 0}, {0, -1080, 1920, 0}, DPI_100)},
      {1000, -500},
      {200, -900, 1700, -100},
      false,
      {1500, -300},
      {2500, 1000}},
     DPI_200,
     {Rect{0, -1080, 3840, 2160}, Rect{0, -1080, 1920, 0}, Rect{200, -900, 1700, -100},
      Rect{1500, -300, 2500, 1000}, Rect{1500, -300, 2500, 1000}, Rect{0, -1080, 3840, 2160},
      OwnText({DPI_200, DPI_100})},
     // The monitor seen twice as large, over the laptop's top half: the cursor on it is seen
     // on the laptop, whose shot is taken instead, and the region shrinks to the laptop.
     {Rect{0, -1080, 3840, 2160}, Rect{0, 0, 3840, 2160}, Rect{200, -900, 1700, -100},
      Rect{2500, 480, 3000, 1000}, Rect{2500, 480, 3000, 1000}, Rect{0, -1080, 3840, 2160},
      Text({DPI_200, DPI_100}, DPI_200)}},
    {"200% laptop primary, 100% monitor below",
     {{Monitor({0, 0, 3840, 2160}, {0, 0, 3840, 2100}, DPI_200),
       Monitor({0, 2160, 1920, 3240}, {0, 2160, 1920, 3240}, DPI_100)},
      {1000, 2700},
      {200, 2300, 1700, 3100},
      false,
      {1500, 1800},
      {500, 2500}},
     DPI_200,
     {Rect{0, 0, 3840, 3240}, Rect{0, 2160, 1920, 3240}, Rect{200, 2300, 1700, 3100},
      Rect{500, 1800, 1500, 2500}, Rect{500, 1800, 1500, 2500}, Rect{0, 0, 3840, 3240},
      OwnText({DPI_200, DPI_100})},
     // The monitor seen twice as large: its shots hold three quarters of nothing, the
     // region's corner on it moves to twice its distance from the monitor's corner.
     {Rect{0, 0, 3840, 4320}, Rect{0, 2160, 3840, 4320}, Rect{200, 2300, 1700, 3100},
      Rect{1000, 1800, 1500, 2840}, Rect{1000, 1800, 1500, 2840}, Rect{0, 0, 3840, 4320},
      Text({DPI_200, DPI_100}, DPI_200)}},
    {"100% primary, 125% left, 175% right and higher",
     {{Monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, DPI_100),
       Monitor({-2560, 0, 0, 1440}, {-2560, 0, 0, 1440}, DPI_125),
       Monitor({1920, -200, 5760, 1960}, {1920, -200, 5760, 1960}, DPI_175)},
      {4000, 1500},
      {-2400, 200, -200, 1300},
      false,
      {-1000, 400},
      {2500, 300}},
     DPI_100,
     {Rect{-2560, -200, 5760, 1960}, Rect{1920, -200, 5760, 1960}, Rect{-2400, 200, -200, 1300},
      Rect{-1000, 300, 2500, 400}, Rect{-1000, 300, 2500, 400}, Rect{-2560, -200, 5760, 1960},
      OwnText({DPI_100, DPI_125, DPI_175})},
     // Both other monitors seen smaller (80 % and 57 %): their shots are cut, the window on
     // the left one loses its right and bottom part, the region's ends move up and inwards.
     {Rect{-2560, -200, 4114, 1152}, Rect{1920, -200, 4114, 1034}, Rect{-2400, 200, -512, 1152},
      Rect{-1312, 86, 2251, 320}, Rect{-1312, 86, 2251, 320}, Rect{-2560, -200, 4114, 1152},
      Text({DPI_100, DPI_125, DPI_175}, DPI_100)}},
};

void ExpectShots(const ShotGeometry& actual, const ShotGeometry& expected,
                 const std::string& what) {
    EXPECT_EQ(actual.Desktop, expected.Desktop) << what << ": desktop";
    EXPECT_EQ(actual.CursorMonitor, expected.CursorMonitor) << what << ": cursor monitor";
    EXPECT_EQ(actual.ActiveWindow, expected.ActiveWindow) << what << ": active window";
    EXPECT_EQ(actual.Region, expected.Region) << what << ": dragged region";
    EXPECT_EQ(actual.Preset, expected.Preset) << what << ": preset";
    EXPECT_EQ(actual.Cover, expected.Cover) << what << ": overlay cover";
    ASSERT_EQ(actual.Overlay.size(), expected.Overlay.size()) << what;
    for (size_t i = 0; i < expected.Overlay.size(); ++i) {
        EXPECT_EQ(actual.Overlay[i].TextHeight, expected.Overlay[i].TextHeight)
            << what << ": text height on monitor " << i;
        EXPECT_EQ(actual.Overlay[i].Stretched, expected.Overlay[i].Stretched)
            << what << ": stretched on monitor " << i;
    }
}

TEST(DpiLayout, MixedScalesAreTakenInPhysicalPixelsWhereASystemAwareProcessCutsOrShifts) {
    for (const Row& row : MIXED) {
        ExpectShots(PhysicalShots(row.scene), row.physical, std::string(row.name) + ", physical");
        ExpectShots(SystemAwareShots(row.scene, row.systemDpi), row.systemAware,
                    std::string(row.name) + ", system aware");
    }
}

// The same desktops with the cursor, the window and the whole region on the primary monitor,
// away from where another monitor is seen over it: virtualisation leaves these shots alone.
TEST(DpiLayout, ShotsOnTheMonitorAtTheSystemDpiAreTheSameEitherWay) {
    for (const Row& row : MIXED) {
        const Rect primary = row.scene.Monitors.front().Monitor;
        DesktopScene scene = row.scene;
        const int32_t x = primary.right - Width(primary) / 4;
        const int32_t y = primary.bottom - Height(primary) / 4;
        scene.Cursor = {x, y};
        scene.WindowFrame = Rect{x - 200, y - 150, x + 100, y + 50};
        scene.Maximised = false;
        scene.DragFrom = {x - 300, y - 100};
        scene.DragTo = {x + 50, y + 120};
        const ShotGeometry physical = PhysicalShots(scene);
        const ShotGeometry systemAware = SystemAwareShots(scene, row.systemDpi);
        EXPECT_EQ(physical.CursorMonitor, std::optional<Rect>(primary)) << row.name;
        EXPECT_EQ(physical.ActiveWindow, std::optional<Rect>(scene.WindowFrame)) << row.name;
        EXPECT_EQ(physical.Region, std::optional<Rect>(Rect{x - 300, y - 100, x + 50, y + 120}))
            << row.name;
        EXPECT_EQ(systemAware.CursorMonitor, physical.CursorMonitor) << row.name;
        EXPECT_EQ(systemAware.ActiveWindow, physical.ActiveWindow) << row.name;
        EXPECT_EQ(systemAware.Region, physical.Region) << row.name;
        EXPECT_EQ(systemAware.Preset, physical.Preset) << row.name;
        EXPECT_EQ(systemAware.Overlay.front(), physical.Overlay.front()) << row.name;
    }
}

// Every monitor of each desktop at one scale, as on every machine that runs the tests: both
// workings agree on every range, at every one of the scales.
TEST(DpiLayout, OneScaleForEveryMonitorGivesTheSameShotsEitherWay) {
    for (const Row& row : MIXED) {
        for (int32_t dpi : {DPI_100, DPI_125, DPI_150, DPI_200}) {
            DesktopScene scene = row.scene;
            for (DisplayMonitor& monitor : scene.Monitors) {
                monitor.Dpi = dpi;
            }
            const ShotGeometry physical = PhysicalShots(scene);
            ExpectShots(SystemAwareShots(scene, dpi), physical,
                        std::string(row.name) + " all at " + std::to_string(dpi));
        }
    }
}

TEST(DpiLayout, LengthsAndTextHeightsRoundAsMulDiv) {
    struct Case {
        int32_t length, toDpi, fromDpi, scaled;
    };
    const Case cases[] = {
        {1920, 144, 96, 2880},   {2880, 96, 144, 1920}, {3840, 96, 168, 2194},
        {2080, 96, 168, 1189},   {3, 96, 192, 2},       {-3, 96, 192, -2},
        {-2380, 96, 144, -1587}, {0, 96, 144, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleByDpi(c.length, c.toDpi, c.fromDpi), c.scaled)
            << c.length << " from " << c.fromDpi << " to " << c.toDpi;
    }
    struct Height {
        int32_t dpi, height;
    };
    const Height heights[] = {{96, -27}, {120, -33}, {144, -40}, {168, -47}, {192, -53}};
    for (const Height& h : heights) {
        EXPECT_EQ(GuideTextHeight(h.dpi), h.height) << h.dpi;
    }
}

}  // namespace
