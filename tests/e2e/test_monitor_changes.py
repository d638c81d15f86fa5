"""Monitors plugged in, moved and unplugged while Mirelo runs: after each change (made with
xrandr, as the X server sees a real one) the next shot of every range follows the new layout,
with no black or old band where a monitor now stands and nothing of a monitor that has gone,
and the capture targets that Mirelo keeps for the screen's old size go.

Each range is one test that runs Mirelo once through the whole series of changes; the steps
stand in one table. The pictures are checked as in several_monitors.py: random pixels over the
whole virtual screen, each shot pixel for pixel against a picture of the X screen.
"""

import unittest

from harness.monitors import Layout, Monitor, centre
from harness.multi_monitor import MultiMonitorTestCase
from harness.waits import wait_for
from several_monitors import (RANGE_ACTIVE_WINDOW, RANGE_ASK_EACH_TIME, RANGE_CURSOR_MONITOR,
                              RANGE_DESKTOP, ShotsOnSeveralMonitors)

SIDE_BY_SIDE = Layout("side-by-side", [
    Monitor(0, 0, 1920, 1080),
    Monitor(1920, 0, 1280, 1024),
])
PLUGGED_IN_LEFT = Layout("plugged-in-left", [
    Monitor(0, 0, 1920, 1080),
    Monitor(1920, 0, 1280, 1024),
    # The new one has a task bar of its own.
    Monitor(-1024, 200, 1024, 768, strip=30),
])
MOVED_ABOVE = Layout("moved-above", [
    Monitor(0, 0, 1920, 1080),
    Monitor(300, -1024, 1280, 1024),
    Monitor(-1024, 200, 1024, 768, strip=30),
])
UNPLUGGED_LEFT = Layout("unplugged-left", [
    Monitor(0, 0, 1920, 1080),
    Monitor(300, -1024, 1280, 1024),
])

# (what happened, the layout after it, the monitor that changed (its index), a region dragged
# from that monitor onto the primary, the mouse when the overlay opens and where the overlay
# puts it)
STEPS = [
    ("as it starts: two side by side", SIDE_BY_SIDE, 1, ((2500, 900), (1500, 200)),
     (2500, 500), (2500, 500)),
    ("a monitor plugged in left of the primary", PLUGGED_IN_LEFT, 2,
     ((-800, 300), (600, 800)), (-500, 960), (-500, 937)),
    ("the right monitor moved above the primary", MOVED_ABOVE, 1,
     ((400, -700), (1000, 300)), (-500, 960), (-500, 937)),
    ("the left monitor unplugged", UNPLUGGED_LEFT, 1, ((1500, -300), (200, 400)),
     (900, -500), (900, -500)),
]
# The active window, across the primary's left edge: it shows wherever a monitor stands.
WINDOW = (-300, 300, 300, 700)
# The preset, over the places where monitors come and go.
PRESET = (-800, -500, 600, 500)

# Three 3840 x 2160 monitors, then the primary alone: the kept target of the desktop's size is
# 11520 x 2160 x 4 bytes, then 3840 x 2160 x 4.
THREE_4K = Layout("three-4k", [
    Monitor(0, 0, 3840, 2160),
    Monitor(3840, 0, 3840, 2160),
    Monitor(-3840, 0, 3840, 2160),
])
ONE_4K = Layout("one-4k", [Monitor(0, 0, 3840, 2160)])
KIB = 1024


class MonitorsChangeWhileMireloRuns(ShotsOnSeveralMonitors, MultiMonitorTestCase):
    LAYOUT = SIDE_BY_SIDE

    def through_the_steps(self, check):
        """Goes through the table, changing the layout before each step but the first, and
        calls check(what, the monitor that changed, the step) for each."""
        for step in STEPS:
            what, layout, changed = step[:3]
            with self.subTest(what):
                if layout is not self.layout:
                    self.session.change_layout(layout)
                    self.cover_desktop()
                check(what, layout.monitors[changed], step)

    def test_the_desktop_shot_follows_the_layout(self):
        self.start_mirelo(ScreenShotRange=RANGE_DESKTOP)
        self.through_the_steps(lambda what, _, __: self.check_desktop_shot(what))

    def test_the_cursor_monitor_shot_follows_the_layout(self):
        self.start_mirelo(ScreenShotRange=RANGE_CURSOR_MONITOR)
        self.through_the_steps(lambda what, monitor, _: self.check_cursor_monitor_shot(
            centre(monitor.rect), monitor.rect, what))

    def test_the_active_window_shot_follows_the_layout(self):
        self.start_mirelo(ScreenShotRange=RANGE_ACTIVE_WINDOW)
        self.through_the_steps(lambda what, _, __: self.check_window_shot("noise", WINDOW, what))

    def test_the_preset_shot_follows_the_layout(self):
        self.start_mirelo(**self.preset_settings(PRESET))
        self.through_the_steps(lambda what, _, __: self.check_preset_shot(PRESET, what))

    def test_the_overlay_and_its_region_follow_the_layout(self):
        def check(what, _, step):
            region, cursor, moved_to = step[3:]
            self.check_overlay(cursor, moved_to, what)
            self.check_region_shot(*region, what)

        self.start_mirelo(ScreenShotRange=RANGE_ASK_EACH_TIME)
        self.through_the_steps(check)

    def resident_kib(self):
        pids = self.mirelo.pids()
        self.assertEqual(len(pids), 1, "one mirelo.exe")
        for line in open(f"/proc/{pids[0]}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
        raise AssertionError("no resident size for mirelo.exe")

    def test_kept_capture_targets_of_the_old_size_go(self):
        # Screens black but for a window at the primary's centre, where the mouse stands: it
        # takes the keys.
        self.session.change_layout(THREE_4K)
        self.start_mirelo(ScreenShotRange=RANGE_DESKTOP)
        middle = centre(ONE_4K.primary.rect)
        self.show_window("window", (middle[0] - 100, middle[1] - 100, middle[0] + 100,
                                    middle[1] + 100))
        self.check_desktop_shot("three monitors")
        # Once the shot is written the program keeps one target of the desktop's size.
        big = self.resident_kib()

        self.session.change_layout(ONE_4K)
        self.check_desktop_shot("the primary alone")
        # The next shot's target is made at the new size, and the kept one of the old size goes.
        old_target = THREE_4K.screen_size[0] * THREE_4K.screen_size[1] * 4 // KIB
        new_target = ONE_4K.screen_size[0] * ONE_4K.screen_size[1] * 4 // KIB
        limit = big - (old_target - new_target) // 2
        seen = []
        wait_for(lambda: seen.append(self.resident_kib()) or seen[-1] <= limit, 20, 0.2,
                 f"mirelo.exe to give back its target of the old size: resident "
                 f"{big} KiB with it, at most {limit} KiB wanted")


if __name__ == "__main__":
    unittest.main()
