"""The end of the session, as a log-off brings it: Wine's `wineboot --end-session` sends the
session-end messages to every program of the desktop and ends whatever is still running once
they have been answered. The program must finish the files it is writing and do its exit work,
the deletion of the settings when the user asked for it, before it answers.
"""

import unittest

from harness.files import wait_for_files
from harness.registry import APP_KEY
from harness.session import SCREEN_WIDTH
from harness.testcase import MireloTestCase
from harness.waits import scaled
from test_dialogs import SettingsDialogUser
from test_hotkey import (HOTKEY, NOISE_HEIGHT, HotKeyUser, is_whole_png, shot_files,
                         temporary_shots)
from test_tray_menu import wait_until_closed

# wineboot gives each program five seconds before it offers to end it; the files are finished
# long before, but a slow machine may need the wait below.
END_SESSION_SECONDS = 60


class SessionEndTest(SettingsDialogUser, HotKeyUser, MireloTestCase):
    def end_session(self):
        """Ends the session of the program's desktop and waits until wineboot is done."""
        ender = self.mirelo.run_in_desktop("wineboot", "--end-session", "--shutdown")
        ender.wait(timeout=scaled(END_SESSION_SECONDS))

    def test_end_of_session_finishes_the_files_and_deletes_the_settings_when_asked(self):
        # Random pixels make every file slow to encode; one encoder makes the shots queue up.
        noise = (0, 0, SCREEN_WIDTH, NOISE_HEIGHT)
        self.start_helper("noise", *map(str, noise))
        self.start_program(Continuous=1, EncoderThreads=1)
        self.open_settings()
        self.press_on("delete")
        self.press_on("close")
        wait_until_closed(self.session, self.settings_window)

        self.mirelo.focus_desktop()
        _, _, icon_top = self.screen.wait_for_tray_icon()
        observer = self.observe_series(icon_top)
        self.keyboard.key_down(HOTKEY)
        try:
            wait_for_files(self.folder, "mlo-*.png", 1, 15)
        finally:
            self.keyboard.key_up(HOTKEY)
        # At once, while the last shots of the series are still being written.
        self.end_session()

        self.assertTrue(self.mirelo.wait_until_ended(), "the program outlived its session")
        observer.stop(program_ends=True)
        self.assertFalse(self.registry.key_exists(APP_KEY), "the settings are still there")
        shots = shot_files(self.folder)
        self.assertGreaterEqual(len(shots), 1)
        self.assert_series_saved(observer, shots)
        self.assertEqual([p.name for p in shots.values() if not is_whole_png(p)], [])
        self.assertEqual(self.lock_files(), [])
        self.assertEqual(temporary_shots(self.folder), [], "a shot was not finished")

    def test_end_of_session_keeps_the_settings_unless_asked(self):
        self.start_program(ScreenShotRange=1)
        self.end_session()
        self.assertTrue(self.mirelo.wait_until_ended(), "the program outlived its session")
        self.assertEqual(self.registry.settings().get("ScreenShotRange"), 1)


if __name__ == "__main__":
    unittest.main()
