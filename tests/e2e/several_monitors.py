"""What the end-to-end tests on several monitors do and check, range by range: Xorg with one
dummy output per monitor, Mirelo under Wine without a virtual desktop, random pixels over the
whole virtual screen so that a picture from the wrong place can never match, and each shot
compared pixel for pixel with a picture of the X screen taken just before: every point that
lies on a monitor shows what the screen showed there, every other point of the image is black.

`RangesOnSeveralMonitors` holds one test per range, each running a table of cases
(`RangeCases`); a module per layout names the layout and its table (test_three_monitors.py,
test_monitor_above.py).
"""

import contextlib
from typing import NamedTuple

from harness.monitors import centre, expected_capture, intersect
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


class RangeCases(NamedTuple):
    """A layout's cases, one list for each range."""
    # The mouse for a cursor-monitor shot: (what, where, the index of the monitor shot). The
    # mouse cannot rest in a gap between monitors (Wine, like Windows, keeps it on them).
    cursor: list
    # The active window: (what, the helper's mode, its frame).
    windows: list
    # The preset region: (what, SSRect).
    presets: list
    # A region dragged in the overlay: (what, pressed at, let go at).
    regions: list
    # The overlay opened with the mouse here: (what, the mouse, where the overlay puts it).
    overlay: list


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
    """The ranges on one layout, each on the layout's table of cases: mixed into a
    MultiMonitorTestCase that names its LAYOUT and its CASES."""

    CASES = None

    def test_the_desktop_shot_shows_every_monitor_and_the_gaps_black(self):
        self.assertTrue(self.layout.gaps_of(self.layout.virtual_screen),
                        "the layout has gaps to show black")
        self.start_mirelo(ScreenShotRange=RANGE_DESKTOP)
        self.check_desktop_shot()

    def test_the_cursor_monitor_shot_is_the_whole_monitor_under_the_mouse(self):
        self.start_mirelo(ScreenShotRange=RANGE_CURSOR_MONITOR)
        for what, point, index in self.CASES.cursor:
            with self.subTest(what):
                self.check_cursor_monitor_shot(point, self.layout.monitors[index].rect, what)

    def test_the_active_window_shot_is_cut_to_the_monitors(self):
        self.start_mirelo(ScreenShotRange=RANGE_ACTIVE_WINDOW)
        for what, mode, rect in self.CASES.windows:
            with self.subTest(what):
                self.check_window_shot(mode, rect, what)

    def test_the_preset_shot_is_the_visible_part_of_the_region(self):
        for what, preset in self.CASES.presets:
            with self.subTest(what):
                self.registry.reset_program_key()
                self.start_mirelo(**self.preset_settings(preset))
                self.check_preset_shot(preset, what)
                self.assertTrue(self.mirelo.stop())

    def test_the_overlay_covers_every_monitor_with_its_text_on_the_primary(self):
        self.start_mirelo(ScreenShotRange=RANGE_ASK_EACH_TIME)
        for what, cursor, moved_to in self.CASES.overlay:
            with self.subTest(what):
                self.check_overlay(cursor, moved_to, what)
        self.assertEqual(self.saved_files(), [])

    def test_a_region_dragged_across_monitors_is_saved_as_it_was_frozen(self):
        self.start_mirelo(ScreenShotRange=RANGE_ASK_EACH_TIME)
        for what, start, end in self.CASES.regions:
            with self.subTest(what):
                rect = self.check_region_shot(start, end, what)
                self.assertGreater(len(self.layout.pieces(rect)), 1, f"{what}: two monitors")
