"""A held hotkey on a 3840 x 2160 screen: every shot of the series is a whole file that shows the
screen pixel for pixel. Shot after shot goes through the same few kept images at that size, so a
shot that showed some of the one before, or that an encoder read while the next capture wrote
into it, would differ from the screen.

The screen is a second session of its own (Xvfb, prefix copied from the run's, Wine server)."""

import shutil
import unittest

from harness.keys import Keyboard
from harness.paths import helper_exe
from harness.program import Mirelo
from harness.registry import Registry
from harness.screen import Image, Screen
from harness.session import Session
from harness.testcase import MireloTestCase
from harness.waits import wait_for
from test_hotkey import HOTKEY, is_whole_png, shot_files, temporary_shots

LARGE_PREFIX_NAME = "wineprefix-large"
LARGE_SCREEN = (3840, 2160)
# The taskbar stays free of the noise, so that the tray icon can be found.
TASKBAR_HEIGHT = 40
# Enough shots that every kept image is used more than once with 4 encoders.
SERIES_SHOTS = 12


class LargeScreenTest(MireloTestCase):
    def test_a_series_on_a_4k_screen_writes_whole_files_that_show_the_screen(self):
        large = Session(prefix=self.session.build_dir / LARGE_PREFIX_NAME,
                        template=self.session.prefix, size=LARGE_SCREEN)
        self.addCleanup(large.close)
        self.addCleanup(large.end_desktop_programs)
        mirelo, screen, keyboard = Mirelo(large), Screen(large), Keyboard(large)
        registry = Registry(large)
        registry.reset_program_key()
        # The prefix is kept from run to run, and with it the shots of an earlier one.
        folder = large.to_unix(large.default_save_folder())
        shutil.rmtree(folder, ignore_errors=True)
        for name, value in (("Continuous", 1), ("EncoderThreads", 4), ("ShowBalloonOnStartup", 0)):
            registry.add_setting(name, value)

        # Random pixels over the screen: no two places alike, slow to encode.
        width, height = LARGE_SCREEN
        marker = self.session.build_dir / "large-noise-marker.txt"
        marker.unlink(missing_ok=True)
        self.addCleanup(marker.unlink, True)
        mirelo.run_in_desktop(str(helper_exe()), "noise", "0", "0", str(width),
                              str(height - TASKBAR_HEIGHT), large.to_windows(marker))
        wait_for(marker.exists, 60, message="the noise window")
        mirelo.start()
        screen.wait_for_tray_icon(names=("tray_normal",))
        mirelo.focus_desktop()
        before = screen.screenshot()
        self.assertEqual((before.width, before.height), LARGE_SCREEN)

        keyboard.key_down(HOTKEY)
        try:
            wait_for(lambda: len(shot_files(folder)) >= SERIES_SHOTS, 120, 0.1,
                     f"{SERIES_SHOTS} shots of the series")
        finally:
            keyboard.key_up(HOTKEY)
        self.assertTrue(mirelo.stop())

        shots = shot_files(folder)
        self.assertEqual(sorted(shots), list(range(len(shots))))
        self.assertEqual(temporary_shots(folder), [])
        # The tray icon flashes after each saved file: its square is left out.
        icon = screen.find_tray_icon(before)
        self.assertIsNotNone(icon)
        _, left, top = icon
        square = (left, top, left + 16, top + 16)
        expected = before.blanked(square)
        for number, path in sorted(shots.items()):
            with self.subTest(shot=number):
                self.assertTrue(is_whole_png(path))
                image = Image.load(path)
                self.assertEqual((image.width, image.height), LARGE_SCREEN)
                self.assertTrue(image.blanked(square).data == expected.data,
                                f"{path.name} differs from the screen")


if __name__ == "__main__":
    unittest.main()
