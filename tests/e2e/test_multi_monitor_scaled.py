"""The desktop, cursor-monitor and region shots on several monitors at a system DPI of 144
(150 %): every pixel where it belongs, as at 96. The program is DPI aware, so it is handed the
monitors, the mouse and the frozen desktop in the screen's own pixels whatever the scale; the
tests of several_monitors.py run here on the layouts of test_three_monitors.py and
test_monitor_above.py, with the prefix at 144 before each start."""

import unittest

from harness.multi_monitor import MultiMonitorTestCase
from several_monitors import RangesOnSeveralMonitors
from test_monitor_above import ONE_ABOVE, ONE_ABOVE_CASES
from test_three_monitors import THREE_IN_A_ROW, THREE_IN_A_ROW_CASES

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SCALED_DPI = 144
SCALED_TESTS = (
    "test_the_desktop_shot_shows_every_monitor_and_the_gaps_black",
    "test_the_cursor_monitor_shot_is_the_whole_monitor_under_the_mouse",
    "test_a_region_dragged_across_monitors_is_saved_as_it_was_frozen",
)


class AtAnotherScale(RangesOnSeveralMonitors):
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
for _name in [name for name in dir(RangesOnSeveralMonitors)
              if name.startswith("test_") and name not in SCALED_TESTS]:
    setattr(AtAnotherScale, _name, None)


class ThreeInARowAt144(AtAnotherScale, MultiMonitorTestCase):
    LAYOUT = THREE_IN_A_ROW
    CASES = THREE_IN_A_ROW_CASES


class OneAboveAt144(AtAnotherScale, MultiMonitorTestCase):
    LAYOUT = ONE_ABOVE
    CASES = ONE_ABOVE_CASES


if __name__ == "__main__":
    unittest.main()
