"""The region overlay at a system DPI of 144 (150 %): a region dragged on the frozen desktop is
saved with exactly the pixels dragged out, as at 96."""

import time

import test_overlay
from harness.files import wait_for_files
from harness.testcase import MireloTestCase
from harness.waits import wait_for

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SCALED_DPI = 144
REGION_WIDTH, REGION_HEIGHT = 300, 200
# Seconds between presses of the hotkey while the program may still be setting it up.
PRESS_GAP = 2.0


class RegionAtAnotherScaleTest(test_overlay.OverlayTest):
    """The overlay's helpers, with the prefix at another system DPI before Mirelo and its
    desktop start; only the test below runs here. The desktop's taskbar draws the tray icon at
    that DPI, which the tray icon search does not know: the program shows that it is ready by
    its overlay coming up at a press of the hotkey."""

    def setUp(self):
        MireloTestCase.setUp(self)
        self.addCleanup(self._end_helpers)
        previous = self.registry.value(DESKTOP_KEY, "LogPixels")
        self.addCleanup(self._restore_log_pixels, previous)
        self.registry.add(DESKTOP_KEY, "LogPixels", SCALED_DPI)
        self.registry.add_setting("ScreenShotRange", test_overlay.ASK_EACH_TIME)
        self.mirelo.start()
        self.pointer.move(test_overlay.W // 2, test_overlay.H - 200)
        bare = self.screen.screenshot()
        self.mirelo.run_in_desktop(test_overlay.CONTENT_PROGRAM)
        self.content_rect = self._wait_for_new_window(bare)

    def open_overlay_once_ready(self):
        """Presses the hotkey every PRESS_GAP seconds until the dimmed desktop shows; returns
        the picture of the screen before the first press."""
        before = self.screen.screenshot()
        next_press = [time.monotonic()]

        def pressed_and_dimmed():
            if time.monotonic() >= next_press[0]:
                self.keyboard.key(test_overlay.HOTKEY)
                next_press[0] += PRESS_GAP
            return self._is_dimmed(before, self.screen.screenshot())

        wait_for(pressed_and_dimmed, 30, 0.2, "the dimmed overlay")
        return before

    def _restore_log_pixels(self, previous):
        if previous is None:
            self.session.wine("reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f")
        else:
            self.registry.add(DESKTOP_KEY, "LogPixels", previous)

    def _frame_shows(self, rect):
        try:
            self._assert_frame_at(self.screen.screenshot(), rect)
        except AssertionError:
            return False
        return True

    def test_a_dragged_region_saves_exactly_its_pixels_of_the_frozen_desktop(self):
        self.assertEqual(self.helper("dpi")(), f"dpi {SCALED_DPI}",
                         "programs started now run at the scaled DPI")
        a, _ = self.region_over_content()
        b = (a[0] + REGION_WIDTH, a[1] + REGION_HEIGHT)
        rect = (a[0], a[1], b[0], b[1])
        before = self.open_overlay_once_ready()
        self.assert_region_has_detail(before, rect)
        self.pointer.drag(a, b)
        wait_for(lambda: self._frame_shows(rect), 10, 0.2, "the frame round the dragged region")
        self.press("Return")

        files = wait_for_files(self.default_save_folder_unix(), "mlo-*.png", 1, 20)
        self.assertEqual(len(files), 1, files)
        self.assert_gone(before)
        self.assert_shot_is(files[0], before, rect)


# The overlay's own tests run in their module at the usual DPI.
for _name in [name for name in dir(test_overlay.OverlayTest) if name.startswith("test_")]:
    setattr(RegionAtAnotherScaleTest, _name, None)
