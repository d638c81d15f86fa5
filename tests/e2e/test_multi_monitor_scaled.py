"""The desktop, cursor-monitor and region shots on several monitors at a system DPI of 144
(150 %): every pixel where it belongs, as at 96. The program is DPI aware, so it is handed the
monitors, the mouse and the frozen desktop in the screen's own pixels whatever the scale; the
tests of test_multi_monitor run here with the prefix at 144 before each start."""

import unittest

import test_multi_monitor
from harness.multi_monitor import MultiMonitorTestCase

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SCALED_DPI = 144
SCALED_TESTS = (
    "test_the_desktop_shot_shows_every_monitor_and_the_gaps_black",
    "test_the_cursor_monitor_shot_is_the_whole_monitor_under_the_mouse",
    "test_a_region_dragged_across_monitors_is_saved_as_it_was_frozen",
)


class AtAnotherScale(test_multi_monitor.RangesOnSeveralMonitors):
    """Every program started in a test, Mirelo and the pictures' windows among them, runs at
    SCALED_DPI."""

    def setUp(self):
        previous = self.registry.value(DESKTOP_KEY, "LogPixels")
        self.addCleanup(self.restore_log_pixels, previous)
        self.registry.add(DESKTOP_KEY, "LogPixels", SCALED_DPI)
        super().setUp()
        self.assertEqual(self.helper("dpi")(), f"dpi {SCALED_DPI}",
                         "programs started now run at the scaled DPI")

    def restore_log_pixels(self, previous):
        if previous is None:
            self.session.wine("reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f")
        else:
            self.registry.add(DESKTOP_KEY, "LogPixels", previous)


# The other ranges do not depend on the scale beyond what these show; they run at 96.
for _name in [name for name in dir(test_multi_monitor.RangesOnSeveralMonitors)
              if name.startswith("test_") and name not in SCALED_TESTS]:
    setattr(AtAnotherScale, _name, None)


class ThreeInARowAt144(AtAnotherScale, MultiMonitorTestCase):
    LAYOUT = test_multi_monitor.THREE_IN_A_ROW


class OneAboveAt144(AtAnotherScale, MultiMonitorTestCase):
    LAYOUT = test_multi_monitor.ONE_ABOVE


if __name__ == "__main__":
    unittest.main()
