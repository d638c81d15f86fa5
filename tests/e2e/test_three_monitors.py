"""Every capture range on three monitors in a row, end to end (several_monitors.py says how): the
primary with a task bar along its bottom, a smaller one to its right standing 56 pixels lower,
and a smaller one still to its left at a negative origin with a task bar along its left side,
so that the virtual screen has gaps above the right one and above and below the left one."""

import unittest

from harness.monitors import Layout, Monitor
from harness.multi_monitor import MultiMonitorTestCase
from several_monitors import RangeCases, RangesOnSeveralMonitors

THREE_IN_A_ROW = Layout("three-in-a-row", [
    Monitor(0, 0, 1920, 1080, strip=40),
    Monitor(1920, 56, 1280, 1024),
    Monitor(-1024, 100, 1024, 768, strip=30, strip_side="left"),
])

THREE_IN_A_ROW_CASES = RangeCases(
    cursor=[
        ("the primary monitor's centre", (960, 540), 0),
        ("the right monitor's centre", (2560, 568), 1),
        ("the left monitor's centre", (-512, 484), 2),
        # The edges of neighbouring monitors tell them apart.
        ("the primary monitor's last column", (1919, 300), 0),
        ("the right monitor's first column", (1920, 300), 1),
        ("the left monitor's last column", (-1, 300), 2),
        ("the primary monitor's first column", (0, 300), 0),
    ],
    windows=[
        ("on the primary monitor", "noise", (200, 150, 900, 650)),
        ("on the left monitor, at a negative origin", "noise", (-900, 200, -300, 650)),
        ("across the primary and the right monitor, over the gap above it", "noise",
         (1600, 20, 2300, 500)),
        ("across the left monitor and the primary, over the gap above the left one",
         "noise", (-300, 40, 300, 400)),
        ("partly off every monitor", "noise", (-1200, 600, -700, 1000)),
        # A maximised window is cut to the work area of the monitor of its frame's centre: its
        # borders overhang the monitor by 8 pixels all round, onto the neighbours and over the
        # task bar.
        ("maximised on the primary: cut to its work area, without the task bar", "maximized",
         (-8, -8, 1928, 1088)),
        ("maximised on the left monitor: cut to its work area", "maximized",
         (-1032, 92, 8, 876)),
    ],
    presets=[
        ("wholly on the right monitor", (2000, 200, 2600, 700)),
        ("across the left monitor and the primary, over the gap above the left one",
         (-400, 20, 500, 400)),
        ("partly off every monitor: its part on the right monitor", (2900, 800, 3500, 1300)),
    ],
    regions=[
        ("from the left monitor onto the primary", (-600, 300), (400, 700)),
        ("from the right monitor back onto the primary, over the gap above the right one",
         (3100, 1000), (1500, 30)),
    ],
    overlay=[
        ("on the primary's bottom task bar: onto the work area's bottom row", (800, 1060),
         (800, 1039)),
        ("on the left monitor's task bar at its left: one column into the work area",
         (-1010, 500), (-993, 500)),
        ("on the work area's last column and row: not moved", (1919, 1039), (1919, 1039)),
    ],
)


class ThreeInARow(RangesOnSeveralMonitors, MultiMonitorTestCase):
    LAYOUT = THREE_IN_A_ROW
    CASES = THREE_IN_A_ROW_CASES


if __name__ == "__main__":
    unittest.main()
