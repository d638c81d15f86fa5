"""Every capture range on two monitors, one above the other, end to end (several_monitors.py
says how): the primary with a task bar standing along its right side, and above it, at a
negative origin in both directions, a taller one that reaches further left and less far right,
with a task bar along its top; gaps beside the upper one and left of the primary."""

import unittest

from harness.monitors import Layout, Monitor
from harness.multi_monitor import MultiMonitorTestCase
from several_monitors import RangeCases, RangesOnSeveralMonitors

ONE_ABOVE = Layout("one-above", [
    Monitor(0, 0, 1600, 900, strip=48, strip_side="right"),
    Monitor(-200, -1024, 1280, 1024, strip=30, strip_side="top"),
])

ONE_ABOVE_CASES = RangeCases(
    cursor=[
        ("the primary monitor's centre", (800, 450), 0),
        ("the upper monitor's centre", (440, -512), 1),
        ("the upper monitor's bottom row", (440, -1), 1),
        ("the primary monitor's top row", (440, 0), 0),
    ],
    windows=[
        ("on the primary monitor", "noise", (200, 150, 900, 650)),
        ("on the monitor above", "noise", (100, -900, 700, -400)),
        ("across the monitor above and the primary, over the gap right of the upper one",
         "noise", (900, -200, 1400, 300)),
        ("partly off every monitor: over the gap left of the primary", "noise",
         (-400, -300, 300, 300)),
        ("maximised on the primary: cut to its work area, without the task bar", "maximized",
         (-8, -8, 1608, 908)),
        ("maximised on the monitor above: cut to its work area", "maximized",
         (-208, -1032, 1088, 8)),
    ],
    presets=[
        ("wholly on the monitor above", (0, -900, 600, -500)),
        ("across both, over the gap right of the upper one", (500, -400, 1300, 400)),
        ("partly off every monitor: its part on the monitor above", (-400, -1200, 100, -800)),
    ],
    regions=[
        ("from the monitor above down onto the primary", (200, -500), (800, 400)),
        ("from the monitor above across the gap beside it", (700, -300), (1400, 200)),
    ],
    overlay=[
        ("on the upper monitor's task bar at its top: one row into the work area",
         (400, -1015), (400, -993)),
        ("on the primary's task bar at its right: onto the work area's last column",
         (1580, 450), (1551, 450)),
    ],
)


class OneAbove(RangesOnSeveralMonitors, MultiMonitorTestCase):
    LAYOUT = ONE_ABOVE
    CASES = ONE_ABOVE_CASES


if __name__ == "__main__":
    unittest.main()
