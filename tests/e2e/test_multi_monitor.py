"""Every capture range on desktops of several monitors, end to end: Xorg with one dummy output
per monitor, Mirelo under Wine without a virtual desktop, random pixels over the whole virtual
screen so that a picture from the wrong place can never match, and each shot compared pixel for
pixel with a picture of the X screen taken just before: every point that lies on a monitor
shows what the screen showed there, every other point of the image is black.

The layouts differ in what they ask of the geometry: monitors left of the primary (negative x)
and above it (negative y), of different sizes with gaps between them, task-bar strips on
different sides. Each layout is one class; each range one test that runs the layout's table of
cases (the tables stand below the layouts).
"""

import contextlib
import unittest

from harness.monitors import Layout, Monitor, centre, expected_capture, intersect
from harness.multi_monitor import MultiMonitorTestCase
from harness.screen import Image
from harness.waits import wait_for
from test_overlay import BLEND_TOLERANCE, blended

RANGE_DESKTOP, RANGE_CURSOR_MONITOR, RANGE_ACTIVE_WINDOW = 0, 1, 2
RANGE_ASK_EACH_TIME, RANGE_PRESET = 3, 4
WHITE = (255, 255, 255)
RED = (255, 0, 0)
# The guide text stands in this band at the bottom of the primary monitor.
TEXT_BAND_HEIGHT = 120
# Points of the overlay's picture that are compared with the dimmed desktop.
SAMPLE_STEP = 23

THREE_IN_A_ROW = Layout("three-in-a-row", [
    # The primary monitor, with a task bar along its bottom.
    Monitor(0, 0, 1920, 1080, strip=40),
    # To its right, smaller and 56 pixels lower: a gap above it.
    Monitor(1920, 56, 1280, 1024),
    # To its left at a negative origin, smaller still, with a task bar along its left side.
    Monitor(-1024, 100, 1024, 768, strip=30, strip_side="left"),
])

ONE_ABOVE = Layout("one-above", [
    # The primary monitor, with a task bar standing along its right side.
    Monitor(0, 0, 1600, 900, strip=48, strip_side="right"),
    # Above it, reaching further left and less far right, with a task bar along its top.
    Monitor(-200, -1024, 1280, 1024, strip=30, strip_side="top"),
])

# Where the mouse stands for a cursor-monitor shot, and the monitor that is shot. The mouse
# cannot rest in a gap between monitors (Wine, like Windows, keeps it on them); the edges of
# neighbouring monitors tell them apart.
CURSOR_CASES = {
    THREE_IN_A_ROW: [
        ("the primary monitor's centre", (960, 540), 0),
        ("the right monitor's centre", (2560, 568), 1),
        ("the left monitor's centre", (-512, 484), 2),
        ("the primary monitor's last column", (1919, 300), 0),
        ("the right monitor's first column", (1920, 300), 1),
        ("the left monitor's last column", (-1, 300), 2),
        ("the primary monitor's first column", (0, 300), 0),
    ],
    ONE_ABOVE: [
        ("the primary monitor's centre", (800, 450), 0),
        ("the upper monitor's centre", (440, -512), 1),
        ("the upper monitor's bottom row", (440, -1), 1),
        ("the primary monitor's top row", (440, 0), 0),
    ],
}

# The active window: (what, the helper's mode, its frame). A maximised window is cut to the
# work area of the monitor of its frame's centre: its borders overhang the monitor by 8 pixels
# all round, onto the neighbours and over the task bar.
WINDOW_CASES = {
    THREE_IN_A_ROW: [
        ("on the primary monitor", "noise", (200, 150, 900, 650)),
        ("on the left monitor, at a negative origin", "noise", (-900, 200, -300, 650)),
        ("across the primary and the right monitor, over the gap above it", "noise",
         (1600, 20, 2300, 500)),
        ("across the left monitor and the primary, over the gap above the left one",
         "noise", (-300, 40, 300, 400)),
        ("partly off every monitor", "noise", (-1200, 600, -700, 1000)),
        ("maximised on the primary: cut to its work area, without the task bar", "maximized",
         (-8, -8, 1928, 1088)),
        ("maximised on the left monitor: cut to its work area", "maximized",
         (-1032, 92, 8, 876)),
    ],
    ONE_ABOVE: [
        ("on the monitor above", "noise", (100, -900, 700, -400)),
        ("across the monitor above and the primary, over the gap right of the upper one",
         "noise", (900, -200, 1400, 300)),
        ("maximised on the primary: cut to its work area, without the task bar", "maximized",
         (-8, -8, 1608, 908)),
        ("maximised on the monitor above: cut to its work area", "maximized",
         (-208, -1032, 1088, 8)),
    ],
}

# The preset region: (what, SSRect).
PRESET_CASES = {
    THREE_IN_A_ROW: [
        ("wholly on the right monitor", (2000, 200, 2600, 700)),
        ("across the left monitor and the primary, over the gap above the left one",
         (-400, 20, 500, 400)),
        ("partly off every monitor: its part on the right monitor", (2900, 800, 3500, 1300)),
    ],
    ONE_ABOVE: [
        ("wholly on the monitor above", (0, -900, 600, -500)),
        ("across both, over the gap right of the upper one", (500, -400, 1300, 400)),
        ("partly off every monitor: its part on the monitor above", (-400, -1200, 100, -800)),
    ],
}

# A region dragged in the overlay: (what, pressed at, let go at).
REGION_CASES = {
    THREE_IN_A_ROW: [
        ("from the left monitor onto the primary", (-600, 300), (400, 700)),
        ("from the right monitor back onto the primary, over the gap above the right one",
         (3100, 1000), (1500, 30)),
    ],
    ONE_ABOVE: [
        ("from the monitor above down onto the primary", (200, -500), (800, 400)),
        ("from the monitor above across the gap beside it", (700, -300), (1400, 200)),
    ],
}

# The overlay opened with the mouse here: (what, the mouse, where the overlay puts it).
OVERLAY_CASES = {
    THREE_IN_A_ROW: [
        ("on the primary's bottom task bar: onto the work area's bottom row", (800, 1060),
         (800, 1039)),
        ("on the left monitor's task bar at its left: one column into the work area",
         (-1010, 500), (-993, 500)),
        ("on the work area's last column and row: not moved", (1919, 1039), (1919, 1039)),
    ],
    ONE_ABOVE: [
        ("on the upper monitor's task bar at its top: one row into the work area",
         (400, -1015), (400, -993)),
        ("on the primary's task bar at its right: onto the work area's last column",
         (1580, 450), (1551, 450)),
    ],
}


def frame_of(rect):
    """Where the overlay's dotted frame of a selection runs: its first column and row, and one
    pixel beyond its right and bottom edges."""
    left, top, right, bottom = rect
    return {"top": [(x, top) for x in range(left, right + 1)],
            "bottom": [(x, bottom) for x in range(left, right + 1)],
            "left": [(left, y) for y in range(top, bottom + 1)],
            "right": [(right, y) for y in range(top, bottom + 1)]}


class ShotsOnSeveralMonitors:
    """What the tests on several monitors do and check, range by range, on the session's layout
    as it is now; mixed into a MultiMonitorTestCase."""

    def setUp(self):
        super().setUp()
        self.cover_desktop()

    def at_primary_centre(self):
        self.move_pointer(centre(self.layout.primary.rect))

    def expected(self, picture, bounds, clip=None):
        return expected_capture(picture, self.layout, bounds, clip)

    def check_desktop_shot(self, what="the desktop shot"):
        self.at_primary_centre()
        before = self.screen_picture()
        shot = self.press_for_shot()
        self.assert_same_picture(shot, self.expected(before, self.layout.virtual_screen), what)

    def check_cursor_monitor_shot(self, point, monitor, what):
        """The mouse at the point: the shot is the whole monitor (a rectangle)."""
        self.move_pointer(point)
        before = self.screen_picture()
        shot = self.press_for_shot()
        self.assert_same_picture(shot, self.expected(before, monitor), what)

    def check_window_shot(self, mode, rect, what):
        """The helper's window of that mode at the rectangle is the active window: the shot is
        its frame cut to the monitors, or, maximised, to its monitor's work area."""
        self.at_primary_centre()
        frame, maximised, end = self.show_window(mode, rect)
        try:
            self.assertEqual(maximised, mode == "maximized", "maximised or not")
            self.assertEqual(frame, rect, "the window stands where it was made")
            if maximised:
                monitor = self.layout.monitor_at(centre(frame))
                bounds = intersect(frame, monitor.work)
            else:
                bounds = self.layout.visible_part(frame)
            before = self.screen_picture()
            shot = self.press_for_shot()
            self.assert_same_picture(shot, self.expected(before, bounds), what)
        finally:
            end()

    def check_preset_shot(self, preset, what):
        """The program runs with this preset region: the shot is its visible part."""
        self.at_primary_centre()
        before = self.screen_picture()
        bounds = self.layout.visible_part(preset)
        shot = self.press_for_shot()
        self.assert_same_picture(shot, self.expected(before, bounds, preset), what)

    def preset_settings(self, preset):
        return dict(ScreenShotRange=RANGE_PRESET, SSRectLeft=preset[0], SSRectTop=preset[1],
                    SSRectRight=preset[2], SSRectBottom=preset[3])

    # The overlay.

    def open_overlay(self, before):
        """Presses the hotkey and waits until the overlay shows the dimmed desktop."""
        frozen = self.expected(before, self.layout.virtual_screen)
        return self.press_until(lambda: self.dimmed_picture(frozen), 30, "the dimmed overlay")

    def text_band(self):
        left, _, right, bottom = self.layout.rect_to_x(self.layout.primary.rect)
        return (left, bottom - TEXT_BAND_HEIGHT, right, bottom)

    def dimmed_picture(self, frozen):
        """The screen's picture when every sample point outside the guide text shows the frozen
        desktop dimmed (the gaps' black included), else None."""
        now = self.screen_picture()
        band = self.text_band()
        for y in range(0, now.height, SAMPLE_STEP):
            for x in range(0, now.width, SAMPLE_STEP):
                if band[0] <= x < band[2] and band[1] <= y < band[3]:
                    continue
                if any(abs(s - blended(o)) > BLEND_TOLERANCE
                       for s, o in zip(now.pixel(x, y), frozen.pixel(x, y))):
                    return None
        return now

    def assert_closed(self, before):
        def undimmed():
            now = self.screen_picture()
            return sum(now.pixel(x, y) == before.pixel(x, y)
                       for y in range(0, now.height, 97) for x in range(0, now.width, 97))

        points = len(range(0, before.height, 97)) * len(range(0, before.width, 97))
        wait_for(lambda: undimmed() >= 0.9 * points, 15, 0.3, "the overlay to close")

    def check_overlay(self, cursor, moved_to, what):
        """The overlay opened with the mouse at `cursor` covers every monitor with the dimmed
        desktop, shows its guide text on the primary monitor and nowhere else, and has put the
        mouse at `moved_to`; Esc closes it."""
        self.move_pointer(cursor)
        before = self.screen_picture()
        shown = self.open_overlay(before)
        with self.closing_overlay_on_failure():
            wanted = self.layout.to_x(moved_to)
            wait_for(lambda: self.pointer.position() == wanted, 5, 0.1,
                     f"{what}: the mouse at {moved_to}, not at {self.pointer.position()}")
            band = self.text_band()
            self.assertEqual(shown.count(RED), 0, "no frame before a drag")
            ink = [(x, y) for y in range(band[1], band[3]) for x in range(band[0], band[2])
                   if shown.pixel(x, y) == WHITE]
            self.assertGreater(len(ink), 50, "the guide text on the primary monitor")
            self.assertEqual(len(ink), shown.count(WHITE), "white only in the text")
            self.assertLess(min(x for x, _ in ink) - band[0], 8,
                            "the text starts at the primary monitor's left edge")
        self.keyboard.key_under_pointer("Escape")
        self.assert_closed(before)

    @contextlib.contextmanager
    def closing_overlay_on_failure(self):
        """An overlay left open would take the next case's press: a failed check closes it."""
        try:
            yield
        except BaseException:
            self.keyboard.key_under_pointer("Escape")
            raise

    def check_region_shot(self, start, end, what):
        """A region dragged from `start` to `end` in the overlay and confirmed with Enter is
        saved exactly as the desktop was when the overlay opened."""
        self.at_primary_centre()
        before = self.screen_picture()
        self.open_overlay(before)
        rect = (min(start[0], end[0]), min(start[1], end[1]), max(start[0], end[0]),
                max(start[1], end[1]))
        known = set(self.saved_files())
        frame = [[self.layout.to_x(p) for p in points] for points in frame_of(rect).values()]

        def framed():
            now = self.screen.screenshot()
            return all(any(now.pixel(x, y) == RED for x, y in side) for side in frame)

        with self.closing_overlay_on_failure():
            self.pointer.drag(self.layout.to_x(start), self.layout.to_x(end))
            wait_for(framed, 10, 0.3, f"{what}: the frame round the region")
        self.keyboard.key_under_pointer("Return")
        fresh = wait_for(lambda: [p for p in self.saved_files() if p not in known], 30, 0.2,
                         f"{what}: the region's shot")
        self.assert_closed(before)
        self.assert_same_picture(Image.load(fresh[0]), self.expected(before, rect), what)
        return rect


class RangesOnSeveralMonitors(ShotsOnSeveralMonitors):
    """The ranges on one layout, each on the layout's table of cases: the tests of the classes
    below, which name the layout."""

    def test_the_desktop_shot_shows_every_monitor_and_the_gaps_black(self):
        self.assertTrue(self.layout.gaps_of(self.layout.virtual_screen),
                        "the layout has gaps to show black")
        self.start_mirelo(ScreenShotRange=RANGE_DESKTOP)
        self.check_desktop_shot()

    def test_the_cursor_monitor_shot_is_the_whole_monitor_under_the_mouse(self):
        self.start_mirelo(ScreenShotRange=RANGE_CURSOR_MONITOR)
        for what, point, index in CURSOR_CASES[self.LAYOUT]:
            with self.subTest(what):
                self.check_cursor_monitor_shot(point, self.layout.monitors[index].rect, what)

    def test_the_active_window_shot_is_cut_to_the_monitors(self):
        self.start_mirelo(ScreenShotRange=RANGE_ACTIVE_WINDOW)
        for what, mode, rect in WINDOW_CASES[self.LAYOUT]:
            with self.subTest(what):
                self.check_window_shot(mode, rect, what)

    def test_the_preset_shot_is_the_visible_part_of_the_region(self):
        for what, preset in PRESET_CASES[self.LAYOUT]:
            with self.subTest(what):
                self.registry.reset_program_key()
                self.start_mirelo(**self.preset_settings(preset))
                self.check_preset_shot(preset, what)
                self.assertTrue(self.mirelo.stop())

    def test_the_overlay_covers_every_monitor_with_its_text_on_the_primary(self):
        self.start_mirelo(ScreenShotRange=RANGE_ASK_EACH_TIME)
        for what, cursor, moved_to in OVERLAY_CASES[self.LAYOUT]:
            with self.subTest(what):
                self.check_overlay(cursor, moved_to, what)
        self.assertEqual(self.saved_files(), [])

    def test_a_region_dragged_across_monitors_is_saved_as_it_was_frozen(self):
        self.start_mirelo(ScreenShotRange=RANGE_ASK_EACH_TIME)
        for what, start, end in REGION_CASES[self.LAYOUT]:
            with self.subTest(what):
                rect = self.check_region_shot(start, end, what)
                self.assertGreater(len(self.layout.pieces(rect)), 1, f"{what}: two monitors")


class ThreeInARow(RangesOnSeveralMonitors, MultiMonitorTestCase):
    LAYOUT = THREE_IN_A_ROW


class OneAbove(RangesOnSeveralMonitors, MultiMonitorTestCase):
    LAYOUT = ONE_ABOVE


if __name__ == "__main__":
    unittest.main()
