"""The region overlay opened by the hotkey in the ask-each-time range: the dimmed frozen desktop
with its guide text, the selection made and edited with the mouse, and what Enter, Esc and the
loss of the focus leave in the save folder."""

import os
import signal
import time
import unittest

from harness.files import wait_for_files
from harness.screen import Image, tray_search_region
from harness.session import SCREEN_HEIGHT, SCREEN_WIDTH
from harness.testcase import MireloTestCase
from harness.waits import scaled, wait_for
from test_tray_menu import keep_picture

ASK_EACH_TIME = 3
HOTKEY = "ctrl+shift+F12"
W, H = SCREEN_WIDTH, SCREEN_HEIGHT
WHITE = (255, 255, 255)
RED = (255, 0, 0)
BLACK = (0, 0, 0)
DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"
# The size readout keeps clear of the frame by the guide text's margin after the selection.
READOUT_GAP = 17
# GDI+ blends the desktop half and half with mid-grey; its rounding may differ by a step or two.
BLEND_TOLERANCE = 2
# The guide text sits on the bottom of the primary monitor, one and a half lines above its edge.
TEXT_BAND_TOP = H - 120
# Above the taskbar of the Wine desktop, at the bottom of the screen.
TASKBAR_TOP = H - 40
CONTENT_PROGRAM = "winver"
FOCUS_THIEF = "notepad"


def blended(value):
    return (value * 127 + 128 * 128) / 255


def is_blend_of(shown, original):
    return all(abs(s - blended(o)) <= BLEND_TOLERANCE for s, o in zip(shown, original))


def sample_points(step=37, bottom=TEXT_BAND_TOP):
    return [(x, y) for y in range(5, bottom, step) for x in range(3, W, step)]


class OverlayTest(MireloTestCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(self._end_helpers)
        self.registry.add_setting("ScreenShotRange", ASK_EACH_TIME)
        self.mirelo.start()
        self.screen.wait_for_tray_icon()
        self.pointer.move(W // 2, H - 200)
        # A dialog with a title, text and an icon on the desktop, so that a region has a picture
        # to compare and a cut from the wrong place would not match. It has no caret, so the
        # screen stays still.
        bare = self.screen.screenshot()
        self.mirelo.run_in_desktop(CONTENT_PROGRAM)
        self.content_rect = self._wait_for_new_window(bare)
        time.sleep(0.3)
        self._assert_dimming_shows(self.screen.screenshot())

    def _end_helpers(self):
        for name in (CONTENT_PROGRAM + ".exe", FOCUS_THIEF + ".exe"):
            for pid in self.session.windows_processes(name):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def _wait_for_new_window(self, bare):
        def settled():
            box = self._changed_box(bare, self.screen.screenshot(), 0, TEXT_BAND_TOP)
            if box is None:
                return None
            time.sleep(0.5)  # let it finish painting
            again = self._changed_box(bare, self.screen.screenshot(), 0, TEXT_BAND_TOP)
            return again if again == box else None

        return wait_for(settled, 20, 0.3, f"{CONTENT_PROGRAM} to show")

    def _assert_dimming_shows(self, picture):
        # On a desktop of mid-grey the blend would change nothing and prove nothing.
        telling = sum(any(abs(v - blended(v)) > 4 * BLEND_TOLERANCE for v in picture.pixel(x, y))
                      for x, y in sample_points())
        self.assertGreater(telling, len(sample_points()) // 2, "desktop too grey to see dimming")

    @staticmethod
    def _changed_box(a, b, top, bottom, step=4):
        xs, ys = [], []
        for y in range(top, bottom, step):
            for x in range(0, W, step):
                if a.pixel(x, y) != b.pixel(x, y):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)

    # --- helpers ---------------------------------------------------------------------------

    def saved_shots(self):
        folder = self.default_save_folder_unix()
        if not folder.is_dir():
            return []
        return sorted(p for p in folder.glob("mlo-*") if p.suffix in (".png", ".jpg"))

    def open_overlay(self):
        """Presses the hotkey and waits for the dimmed desktop; returns the picture of the
        screen just before and the times before the press and when the overlay showed."""
        before = self.screen.screenshot()
        pressed_at = time.time()
        self.keyboard.key(HOTKEY)

        def dimmed():
            now = self.screen.screenshot()
            return now if self._is_dimmed(before, now) else None

        shown = wait_for(dimmed, 15, 0.2, "the dimmed overlay")
        seen_at = time.time()
        return before, shown, pressed_at, seen_at

    def _is_dimmed(self, before, now):
        return all(is_blend_of(now.pixel(x, y), before.pixel(x, y)) for x, y in sample_points())

    @staticmethod
    def _dimmed_points(before, now):
        """Sample points that show the blend of what was there and are not grey enough to look
        the same blended; none once the overlay has gone, whatever window came up."""
        return sum(is_blend_of(now.pixel(x, y), before.pixel(x, y)) and
                   any(abs(v - blended(v)) > 4 * BLEND_TOLERANCE for v in before.pixel(x, y))
                   for x, y in sample_points())

    def assert_closed(self, before):
        """The overlay is gone: the screen shows the desktop undimmed again."""
        def undimmed():
            now = self.screen.screenshot()
            same = sum(now.pixel(x, y) == before.pixel(x, y) for x, y in sample_points())
            return same >= 0.9 * len(sample_points())

        wait_for(undimmed, 10, 0.2, "the overlay to close")

    def drag(self, start, end):
        self.pointer.drag(start, end)
        time.sleep(0.3)

    def press(self, key):
        self.keyboard.key_under_pointer(key)

    def assert_nothing_written(self, wait=2.0):
        time.sleep(scaled(wait))
        self.assertEqual(self.saved_shots(), [])

    def wait_for_shot(self):
        files = wait_for_files(self.default_save_folder_unix(), "mlo-*.png", 1, 20)
        self.assertEqual(len(files), 1, files)
        return files[0]

    def assert_shot_is(self, path, before, rect):
        left, top, right, bottom = rect
        shot = Image.load(path)
        self.assertEqual((shot.width, shot.height), (right - left, bottom - top))
        expected = before.crop(left, top, right, bottom)
        self.assertTrue(shot.data == expected.data,
                        f"{path.name} is not the region {rect} of the desktop as it was")

    def assert_region_has_detail(self, before, rect):
        # A region of one colour would also match a cut from the wrong place.
        left, top, right, bottom = rect
        crop = before.crop(left, top, right, bottom)
        colours = {crop.pixel(x, y) for y in range(crop.height) for x in range(crop.width)}
        self.assertGreater(len(colours), 2, f"region {rect} is too plain to test with")

    def region_over_content(self):
        """A region of 290 x 110 that takes in the top-left corner of the content window, with
        room round it for the edge drags."""
        left, top, _, _ = self.content_rect
        a = (min(max(left - 30, 60), W - 420), min(max(top - 20, 60), TEXT_BAND_TOP - 200))
        return a, (a[0] + 290, a[1] + 110)

    # --- tests -----------------------------------------------------------------------------

    def test_hotkey_shows_the_dimmed_desktop_with_the_guide_text(self):
        before, shown, _, _ = self.open_overlay()
        # Outside the text band the whole screen is the dimmed desktop, with no frame yet.
        self.assertEqual(shown.count(RED), 0, "no frame before a drag")
        self.assertEqual(shown.count(WHITE, (0, 0, W, TEXT_BAND_TOP)), 0)
        # The white guide text is drawn at the bottom-left of the primary monitor.
        text_left = shown.count(WHITE, (0, TEXT_BAND_TOP, 400, H))
        text_right = shown.count(WHITE, (400, TEXT_BAND_TOP, W, H))
        self.assertGreater(text_left, 50, "guide text at the left end")
        self.assertGreater(text_right, 50, "guide text goes on to the right")
        ink = [(x, y) for y in range(TEXT_BAND_TOP, H) for x in range(0, W, 1)
               if shown.pixel(x, y) == WHITE]
        self.assertLess(min(x for x, _ in ink), 8, "the text starts at the monitor's left edge")
        top, bottom = min(y for _, y in ink), max(y for _, y in ink)
        # Its top lies one and a half lines above the bottom edge, so half a line stays free.
        self.assertLess(bottom, H - (bottom - top) // 3, "half a line free below the text")

        # A frame near the text keeps the text clear of it by 16 pixels before and 17 after.
        a, b = (60, H - 100), (200, H - 20)
        self.drag(a, b)
        near = self.screen.screenshot()
        clear = (a[0] - 16, a[1] - 16, b[0] + 17, min(b[1] + 17, H))
        self.assertEqual(near.count(WHITE, clear), 0, "text hidden round the frame")
        self.assertGreater(near.count(WHITE, (clear[2], TEXT_BAND_TOP, W, H)), 50,
                           "text beyond the band stays")
        self.assertGreater(near.count(RED), 0, "the frame shows")

        # Moving the frame away lets the text come back.
        self.drag((W // 2, 100), (W // 2 + 100, 200))
        away = self.screen.screenshot()
        self.assertGreater(away.count(WHITE, clear), 0, "text back where the frame was")
        self.assertEqual(away.count(RED, (0, TEXT_BAND_TOP, W, H)), 0, "old frame gone")

        self.press("Escape")
        self.assert_closed(before)
        self.assert_nothing_written()

    def test_drag_and_enter_saves_the_region_as_it_was_when_the_overlay_opened(self):
        a, b = self.region_over_content()
        rect = (a[0], a[1], b[0], b[1])
        before, _, pressed_at, seen_at = self.open_overlay()
        self.assert_region_has_detail(before, rect)
        # Time passes while choosing, and the desktop behind the overlay changes: the content
        # window goes.
        time.sleep(2)
        self.mirelo.run_in_desktop("taskkill", "/im", CONTENT_PROGRAM + ".exe")
        time.sleep(2)
        # Dragged from the bottom-right to the top-left: the same region.
        self.drag(b, a)
        framed = self.screen.screenshot()
        self._assert_frame_at(framed, rect)
        enter_at = time.time()
        self.press("Return")

        shot = self.wait_for_shot()
        # Read the times before anything reads the file and the access time moves on.
        times = os.stat(shot)
        self.assert_gone(before)
        self.assert_shot_is(shot, before, rect)
        self.assertRegex(shot.name, r"^mlo-\d+-00000000\.png$", "the series' first number")
        now = self.screen.screenshot()
        self.assertNotEqual(now.crop(*rect).data, before.crop(*rect).data,
                            "the desktop did change while the overlay was open")
        for name in ("st_mtime", "st_atime"):
            stamp = getattr(times, name)
            self.assertGreaterEqual(stamp, pressed_at - 0.05, f"{name} is not before the press")
            self.assertLessEqual(stamp, seen_at + 0.05, f"{name} is when the overlay opened")
            self.assertLess(stamp, enter_at - 1, f"{name} is not the moment of Enter")

    def assert_gone(self, before):
        """The overlay is gone; the desktop behind it may have changed meanwhile."""
        # The red of the guide text, not of the tray icon behind it: the icon's larger images
        # (at 150 % and up) have red of their own.
        tray = tray_search_region(self.session.width, self.session.height)

        def gone():
            now = self.screen.screenshot()
            return (self._dimmed_points(before, now) == 0 and
                    now.count(RED) == now.count(RED, tray))

        wait_for(gone, 10, 0.2, "the overlay to close")

    def _assert_frame_at(self, picture, rect):
        left, top, right, bottom = rect
        # The dotted frame covers the first column and row and lies one pixel outside the
        # right and bottom edges.
        lines = {
            "top": [(x, top) for x in range(left, right + 1)],
            "bottom": [(x, bottom) for x in range(left, right + 1)],
            "left": [(left, y) for y in range(top, bottom + 1)],
            "right": [(right, y) for y in range(top, bottom + 1)],
        }
        for name, points in lines.items():
            red = sum(picture.pixel(x, y) == RED for x, y in points)
            self.assertGreater(red, len(points) // 4, f"{name} edge of the frame")
        outside = [(x, top - 1) for x in range(left, right)] + \
                  [(x, bottom + 1) for x in range(left, right)] + \
                  [(left - 1, y) for y in range(top, bottom)] + \
                  [(right + 1, y) for y in range(top, bottom)]
        self.assertEqual(sum(picture.pixel(x, y) == RED for x, y in outside), 0,
                         "nothing red just outside the frame")

    def test_enter_without_a_selection_writes_nothing_and_stays_open(self):
        before, _, _, _ = self.open_overlay()
        self.press("Return")
        time.sleep(scaled(1.5))
        self.assertTrue(self._is_dimmed(before, self.screen.screenshot()), "overlay still open")
        # A click without a drag selects nothing either.
        self.pointer.click(300, 300)
        self.press("Return")
        time.sleep(scaled(1.5))
        self.assertTrue(self._is_dimmed(before, self.screen.screenshot()), "overlay still open")
        self.assertEqual(self.saved_shots(), [])

        self.press("Escape")
        self.assert_closed(before)
        self.assert_nothing_written()

    def test_escape_closes_and_writes_nothing_and_the_hotkey_works_again(self):
        a, b = self.region_over_content()
        before, _, _, _ = self.open_overlay()
        self.drag(a, b)
        self.press("Escape")
        self.assert_closed(before)
        self.assert_nothing_written()

        # The frame has been told the overlay closed: the next press opens a new one.
        before, _, _, _ = self.open_overlay()
        self.drag(a, b)
        self.press("Return")
        shot = self.wait_for_shot()
        self.assert_shot_is(shot, before, (a[0], a[1], b[0], b[1]))
        self.assertRegex(shot.name, r"-00000000\.png$", "a cancelled overlay takes no number")

    def test_losing_the_focus_closes_and_writes_nothing(self):
        a, b = self.region_over_content()
        before, _, _, _ = self.open_overlay()
        self.drag(a, b)
        # After the overlay's first second, another program's new window takes the focus.
        time.sleep(1.5)
        self.mirelo.run_in_desktop(FOCUS_THIEF)

        self.assert_gone(before)
        self.assert_nothing_written()

    def test_dragged_edges_change_the_saved_region_as_the_drag_rules_say(self):
        a, b = self.region_over_content()
        mid_x, mid_y = (a[0] + b[0]) // 2, (a[1] + b[1]) // 2
        cases = [
            # (what, grab point, drop point, saved region)
            ("the right edge, grabbed 2 pixels outside", (b[0] + 2, mid_y),
             (b[0] + 60, mid_y + 25), (a[0], a[1], b[0] + 60, b[1])),
            ("the top-left corner, grabbed 3 pixels outside", (a[0] - 3, a[1] - 3),
             (a[0] + 20, a[1] + 15), (a[0] + 20, a[1] + 15, b[0], b[1])),
            ("the bottom edge dragged past the top one stops 2 pixels short",
             (mid_x, b[1]), (mid_x, a[1] - 40), (a[0], a[1], b[0], a[1] + 2)),
        ]
        for what, grab, drop, expected in cases:
            with self.subTest(what):
                for old in self.saved_shots():
                    old.unlink()
                before, _, _, _ = self.open_overlay()
                self.drag(a, b)
                self.drag(grab, drop)
                self.press("Return")
                shot = self.wait_for_shot()
                self.assert_gone(before)
                self.assert_shot_is(shot, before, expected)

    def test_a_drag_to_the_bottom_right_pixel_takes_in_the_last_column_and_row(self):
        # The pointer goes no further than the last pixel: the region still reaches the
        # desktop's edges, and one pixel short of them the pointer's own column and row stay out.
        cases = [
            ("to the bottom-right pixel", (W - 1, H - 1), (100, 100, W, H)),
            ("one pixel short of it", (W - 2, H - 2), (100, 100, W - 2, H - 2)),
        ]
        for what, end, expected in cases:
            with self.subTest(what):
                shot, before = self.shoot_region((100, 100), end)
                self.assert_shot_is_above_the_taskbar(shot, before, expected)

    def assert_shot_is_above_the_taskbar(self, path, before, rect):
        """The shot has the region's size, and its pixels are the region's down to where the
        taskbar starts: the taskbar at the bottom repaints its buttons as the focus comes back
        from the overlay, so the screen taken before the press may show them otherwise."""
        left, top, right, bottom = rect
        shot = Image.load(path)
        self.assertEqual((shot.width, shot.height), (right - left, bottom - top))
        above = TASKBAR_TOP - top
        self.assertTrue(shot.crop(0, 0, shot.width, above).data ==
                        before.crop(left, top, right, TASKBAR_TOP).data,
                        f"{path.name} is not the region {rect} of the desktop as it was")

    def shoot_region(self, start, end):
        """A region shot dragged from start to end, into an emptied save folder: the file, and
        the screen as it was when the overlay opened."""
        for old in self.saved_shots():
            old.unlink()
        before, _, _, _ = self.open_overlay()
        self.drag(start, end)
        self.press("Return")
        shot = self.wait_for_shot()
        self.assert_gone(before)
        return shot, before

    def test_a_right_click_closes_like_escape_and_writes_nothing(self):
        a, b = self.region_over_content()
        before, _, _, _ = self.open_overlay()
        self.drag(a, b)
        self.pointer.right_click((a[0] + b[0]) // 2, (a[1] + b[1]) // 2)
        self.assert_closed(before)
        self.assert_nothing_written()

        # The frame was told: the hotkey opens the overlay again, and the shot takes the first
        # number, as after Esc.
        shot, before = self.shoot_region(a, b)
        self.assert_shot_is(shot, before, (a[0], a[1], b[0], b[1]))
        self.assertRegex(shot.name, r"-00000000\.png$", "a cancelled overlay takes no number")

    def readout_below(self, picture, rect):
        """The black plate with white figures below the selection: (plate pixels, white
        pixels) in the band where it stands."""
        left, _, right, bottom = rect
        band = (left, bottom + READOUT_GAP, min(W, left + 200), min(H, bottom + READOUT_GAP + 60))
        return picture.count(BLACK, band), picture.count(WHITE, band)

    def test_arrow_keys_move_and_resize_the_selection_and_enter_saves_it_so_placed(self):
        a, b = self.region_over_content()
        before, _, _, _ = self.open_overlay()
        self.drag(a, b)
        dragged = self.screen.screenshot()
        plate, figures = self.readout_below(dragged, (a[0], a[1], b[0], b[1]))
        self.assertGreater(plate, 200, "the readout's plate below the selection")
        self.assertGreater(figures, 20, "the readout's figures")

        left, top, right, bottom = a[0], a[1], b[0], b[1]
        keys = [
            # (key, what it does to left, top, right, bottom)
            ("Right", (1, 0, 1, 0)),
            ("shift+Right", (10, 0, 10, 0)),
            ("Down", (0, 1, 0, 1)),
            ("shift+Up", (0, -10, 0, -10)),
            ("Left", (-1, 0, -1, 0)),
            ("ctrl+Right", (0, 0, 1, 0)),
            ("ctrl+shift+Left", (0, 0, -10, 0)),
            ("ctrl+shift+Down", (0, 0, 0, 10)),
            ("ctrl+Up", (0, 0, 0, -1)),
        ]
        for key, (dl, dt, dr, db) in keys:
            self.press(key)
            left, top, right, bottom = left + dl, top + dt, right + dr, bottom + db
        rect = (left, top, right, bottom)
        self.assertNotEqual(rect, (a[0], a[1], b[0], b[1]))

        def framed():
            picture = self.screen.screenshot()
            try:
                self._assert_frame_at(picture, rect)
            except AssertionError:
                return None
            return picture

        # Each key is drawn as it comes; the last has been drawn once the frame stands there.
        moved = wait_for(framed, 10, 0.2, f"the frame at {rect}")
        self.assertGreater(self.readout_below(moved, rect)[0], 200, "the readout follows")
        self.press("Return")
        shot = self.wait_for_shot()
        self.assert_gone(before)
        # Exactly the region so placed, cut from the frozen desktop, without frame or readout.
        self.assert_shot_is(shot, before, rect)

    def region_beside_content(self):
        """A region of 260 x 120 on the bare desktop beside the content window, for the
        pictures of the guide: they show the readout, not the content."""
        _, top, right, _ = self.content_rect
        left = right + 40 if right + 40 + 260 + 200 < W else 40
        return (left, max(top, 80)), (left + 260, max(top, 80) + 120)

    def take_readout_picture(self, name, margin):
        a, b = self.region_beside_content()
        before, _, _, _ = self.open_overlay()
        self.drag(a, b)
        picture = self.screen.screenshot()
        plate, figures = self.readout_below(picture, (a[0], a[1], b[0], b[1]))
        self.assertGreater(figures, 20, "the readout's figures")
        keep_picture(picture, name, (a[0] - margin, a[1] - margin, b[0] + margin,
                                     b[1] + 2 * margin))
        self.press("Escape")
        self.assert_closed(before)
        return plate

    def test_readout_at_100_and_150_percent(self):
        """The readout as the program draws it at 96 and at 144 DPI: larger at 150 %."""
        at_100 = self.take_readout_picture("overlay_readout.png", 40)
        self.assertGreater(at_100, 200, "the readout's plate below the selection")

        self.mirelo.stop()
        self.registry.add(DESKTOP_KEY, "LogPixels", 144)
        self.addCleanup(self.session.wine, "reg", "delete", DESKTOP_KEY, "/v", "LogPixels",
                        "/f")
        tray = tray_search_region(self.session.width, self.session.height)
        bare = self.screen.screenshot().crop(*tray)
        self.mirelo.start()
        # The taskbar, started at 100 %, shows the program's larger image shrunk: the icon is
        # waited for as a change in the notification area.
        wait_for(lambda: self.screen.screenshot().crop(*tray).data != bare.data, 15, 0.25,
                 "the tray icon")
        at_150 = self.take_readout_picture("overlay_readout_150.png", 60)
        self.assertGreater(at_150, 1.5 * at_100, "a larger plate at 150 %")

if __name__ == "__main__":
    unittest.main()
