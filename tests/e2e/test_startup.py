"""Mirelo starts in the virtual desktop, stays up with its settings key, and can be stopped."""

import time
import unittest

from harness.registry import SETTINGS_KEY
from harness.testcase import MireloTestCase
from harness.waits import scaled, wait_for


class StartupTest(MireloTestCase):
    def test_starts_keeps_running_and_creates_its_settings_key(self):
        self.assertFalse(self.registry.key_exists(SETTINGS_KEY))
        self.mirelo.start()
        # A tray program has no window to keep it alive: make sure it did not just flash past.
        time.sleep(scaled(3))
        self.assertTrue(self.mirelo.is_running())
        self.assertEqual(len(self.mirelo.pids()), 1)
        self.assertIsNotNone(self.registry.settings())

    def test_clean_stop_ends_the_program_and_its_desktop(self):
        self.mirelo.start()
        self.assertTrue(self.mirelo.stop(), "mirelo.exe did not end on WM_CLOSE")
        self.assertEqual(self.mirelo.pids(), [])
        # The desktop goes with its last program, so the next start begins afresh.
        wait_for(lambda: not self.mirelo.desktop_pids(), 15,
                 message="the virtual desktop to close")
        # The settings stay where the program left them.
        self.assertTrue(self.registry.key_exists(SETTINGS_KEY))

    def test_forced_stop_then_start_again(self):
        self.mirelo.start()
        self.mirelo.kill()
        self.assertFalse(self.mirelo.is_running())
        # A killed instance leaves no single-instance event behind: a new start stays up.
        self.mirelo.start()
        time.sleep(scaled(2))
        self.assertEqual(len(self.mirelo.pids()), 1)


if __name__ == "__main__":
    unittest.main()
