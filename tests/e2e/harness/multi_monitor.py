"""A session on a desktop of several monitors: Xorg with the dummy video driver on a free display,
one RandR output per monitor of a `monitors.Layout`, and Wine run without a virtual desktop, so
that Mirelo sees every monitor as Windows would show it. The layout can change while programs
run (`change_layout`, with xrandr), as when a monitor is plugged in, unplugged or moved.

Wine's virtual desktop always shows one monitor, and so does Xvfb; the single-monitor session
(harness.session) stays for the tests that need the task bar and its balloons. Without a virtual
desktop Wine would show the notification area as a small window of its own over the primary
monitor; the session runs a system tray that shows nothing instead (harness/tray_owner.py), which
also tells when a program has added its icon.

The session uses the run's prefix (paths.prefix_dir(), copied from the template prefix on first
use) with its own server; the run's single-monitor session must not be open at the same time.
"""

import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from . import processes
from . import session as single
from .monitors import mode_line
from .paths import artifacts_dir, helper_exe, prefix_dir, template_prefix
from .screen import Image
from .testcase import MireloTestCase
from .waits import scaled, wait_for

X_SERVER = "Xorg"
TRAY_OWNER = Path(__file__).resolve().with_name("tray_owner.py")


def parse_monitor_report(text):
    """[(monitor rect, work rect)] and the virtual screen (left, top, right, bottom) of the
    helper's "monitors" report; None while it is incomplete."""
    lines = text.splitlines()
    if not lines or lines[-1] != "end":
        return None
    found, virtual = [], None
    for line in lines[:-1]:
        words = line.split()
        if words[0] == "monitor":
            values = [int(w) for w in words[1:5] + words[6:10]]
            found.append((tuple(values[:4]), tuple(values[4:])))
        elif words[0] == "virtual":
            left, top, w, h = (int(v) for v in words[1:5])
            virtual = (left, top, left + w, top + h)
    return found, virtual


def same_layout(report, layout):
    """Whether a report shows the layout: the primary monitor first, the others in any order."""
    if report is None:
        return False
    monitors, virtual = report
    wanted = [(m.rect, m.work) for m in layout.monitors]
    return (virtual == layout.virtual_screen and monitors[:1] == wanted[:1]
            and sorted(monitors[1:]) == sorted(wanted[1:]))


class MultiMonitorSession(single.Session):
    """Xorg with one dummy output per monitor of the layout, the prefix and its server, and Wine
    programs started without a virtual desktop. Closes like the single-monitor session: every
    process it started by pid, the prefix's server with `wineserver -k`."""

    def __init__(self, layout, prefix=None, template=None):
        self.layout = layout
        self.xorg_files = None
        self.tray = None
        self.tray_log = None
        self.keeper = None
        if single.is_open() and single.current().prefix == Path(prefix or prefix_dir()):
            raise RuntimeError("the run's single-monitor session serves this prefix already")
        super().__init__(prefix=prefix or prefix_dir(),
                         template=template or template_prefix(), size=layout.screen_size)
        self.desktop_arg = None
        try:
            self._start_keeper()
            self.wait_for_layout(layout)
        except BaseException:
            self.close()
            raise

    def _start_keeper(self):
        """A program of the session's own that runs as long as the session: Wine's desktop
        process, which follows the layout's changes, ends a while after the last program that
        uses it, and one started afresh takes the layout it finds stored."""
        self.keeper, _ = self.helper_report("hidden", what="the session's own program")

    def helper_report(self, mode, parse=str.strip, what="the helper's report", timeout=30):
        """Starts the tests' helper in that mode with a marker file of its own; returns (its
        process, parse(the marker's text)) once that is true. A helper that has not reported
        in time is stopped before the wait's failure is raised."""
        marker_dir = Path(tempfile.mkdtemp(prefix="mirelo-helper-"))
        try:
            marker = marker_dir / "marker.txt"
            process = self.spawn_in_desktop(str(helper_exe()), mode, self.to_windows(marker))
            try:
                return process, wait_for(lambda: marker.exists() and parse(marker.read_text()),
                                         timeout, 0.1, what)
            except AssertionError:
                processes.kill(process.pid)
                process.wait()
                raise
        finally:
            shutil.rmtree(marker_dir, ignore_errors=True)

    def lasting_processes(self):
        """The X server, the system tray and the session's own program."""
        return super().lasting_processes() + [p for p in (self.tray, self.keeper) if p]

    # The X server.

    def _start_display(self):
        folder = artifacts_dir()
        folder.mkdir(parents=True, exist_ok=True)
        self.xorg_files = folder / f"xorg-{self.layout.name}"
        config = self.xorg_files.with_suffix(".conf")
        config.write_text(self.layout.xorg_config(), encoding="ascii")
        # Xorg renames the log of its last run with this name to .old.
        self._start_x_server([
            X_SERVER, "-config", str(config), "-noreset", "-nolisten", "tcp", "-logfile",
            str(self.xorg_files.with_suffix(".log")), "-novtswitch", "-sharevts"])
        self.env["DISPLAY"] = self.display
        wanted = len(self.layout.monitors)
        wait_for(lambda: self._connected_outputs() == wanted, 30, 0.1,
                 f"{wanted} outputs of {X_SERVER} on {self.display}")
        self._set_work_areas(self.layout)
        self._start_tray()

    def _start_tray(self):
        """The system tray that shows nothing, before any Wine program adds an icon."""
        self.tray_log = self.xorg_files.with_name(f"tray-{self.layout.name}.log")
        # Not a program of the prefix: the ends of the tests leave it running.
        env = {name: value for name, value in self.env.items() if name != "WINEPREFIX"}
        with open(self.tray_log, "w") as output:
            self.tray = subprocess.Popen([sys.executable, str(TRAY_OWNER)], env=env,
                                         stdin=subprocess.DEVNULL, stdout=output,
                                         stderr=subprocess.STDOUT)
        self.started.append(self.tray)
        wait_for(lambda: self.tray_lines("owner"), 30, 0.1, "the system tray")

    def tray_lines(self, word):
        """The tray's lines that begin with the word."""
        return [line for line in self.tray_log.read_text().splitlines()
                if line.split()[:1] == [word]]

    def docked_icons(self):
        """How many notification-area icons have been handed to the tray so far."""
        return len(self.tray_lines("dock"))

    def _connected_outputs(self):
        result = self.run(["xrandr", "--query"], check=True)
        return len(re.findall(r"^DUMMY\d+ connected", result.stdout.decode(), re.MULTILINE))

    def _set_work_areas(self, layout):
        areas = layout.gtk_workareas()
        if areas is None:
            self.run(["xprop", "-root", "-remove", "_GTK_WORKAREAS_D0"], check=True)
        else:
            self.run(["xprop", "-root", "-f", "_GTK_WORKAREAS_D0", "32c", "-set",
                      "_GTK_WORKAREAS_D0", areas], check=True)

    def change_layout(self, layout):
        """Sets the X screen to another layout while everything runs, as a monitor plugged in,
        unplugged or moved would, and waits until a program started now sees it. Windows keep
        their places in the virtual screen: Wine moves their X windows when the screen's origin
        moves."""
        self._set_work_areas(layout)
        for name, timings in layout.xrandr_modes():
            # Refused for a mode that exists already, which is as good.
            self.run(["xrandr", "--newmode", name, *timings])
        for output, monitor in layout.outputs():
            # Refused where the output has the mode already.
            self.run(["xrandr", "--addmode", output, mode_line(monitor.width, monitor.height)[0]])
        outputs_on = max(len(layout.monitors), len(self.layout.monitors))
        self.run(["xrandr", *layout.xrandr_arguments(outputs_on)], check=True)
        self.layout = layout
        self.width, self.height = layout.screen_size
        self.wait_for_layout(layout)

    # What Wine sees.

    def reported_layout(self, timeout=30):
        """The monitors and the virtual screen as a Windows program started now sees them."""
        _, report = self.helper_report("monitors", parse_monitor_report,
                                       "the helper's report of the monitors", timeout)
        return report

    def wait_for_layout(self, layout):
        seen = []
        silent = []

        def shown():
            # A program started while Wine's desktop takes in a change of the outputs has been
            # seen to stay in its start-up for longer than the whole wait (two busy cores); one
            # that says nothing for a while is stopped and the layout asked of another.
            try:
                seen[:] = [self.reported_layout(timeout=10)]
            except AssertionError:
                silent.append(True)
                return False
            if same_layout(seen[0], layout):
                return True
            # Wine's desktop reads the outputs when the server tells of a change; one read in
            # the middle of a change can leave it with half of it, and a program started then
            # with a stale list. A full query makes the server tell of every output again.
            self.run(["xrandr", "--query"], check=True)
            return False

        try:
            wait_for(shown, 60, 0.5, f"Wine to show the layout {layout.name}")
        except AssertionError as error:
            wanted = [(m.rect, m.work) for m in layout.monitors], layout.virtual_screen
            raise AssertionError(f"{error}\n  wanted {wanted}\n  seen {seen}\n  helpers that "
                                 f"reported nothing in 10 s: {len(silent)}") from None

    # Programs run on the desktop itself.

    def spawn_in_desktop(self, *command):
        """Starts a Windows command on the desktop, its output going to the desktop log;
        returns at once."""
        return self.spawn(["wine", *command], stdout=self.desktop_log, stderr=self.desktop_log)

    def describe(self):
        lines = super().describe()
        if self.xorg_files is not None:
            lines.append(f"X server log: {self.xorg_files.with_suffix('.log')}")
        return lines


class MultiMonitorTestCase(MireloTestCase):
    """Base class of the tests on several monitors: each class has its own session on its
    LAYOUT, closed with the class. Before each test the desktop is that layout again, with no
    program on it; cover_desktop() puts random pixels over the whole virtual screen, so that
    no two places of a picture look alike and keys always reach a Wine window."""

    LAYOUT = None
    HOTKEY = "ctrl+shift+F12"

    @classmethod
    def open_session(cls):
        opened = MultiMonitorSession(cls.LAYOUT)
        cls.addClassCleanup(opened.close)
        return opened

    def setUp(self):
        super().setUp()
        if self.session.layout is not self.LAYOUT:
            self.session.change_layout(self.LAYOUT)

    @property
    def layout(self):
        return self.session.layout

    def show_window(self, mode, rect):
        """Starts the helper's window of that mode ("noise", "maximized", "window") at the
        rectangle and waits until it shows; returns (where it stands, whether it is maximised,
        a function that ends it)."""
        left, top, right, bottom = rect
        report = self.helper(mode, str(left), str(top), str(right - left), str(bottom - top))
        words = report().split()
        if words[0] != "shown":
            raise AssertionError(f"the helper's {mode} window: {' '.join(words)}")
        process = self.started_helper

        def end():
            processes.kill(process.pid)
            process.wait(timeout=scaled(10))

        return tuple(int(w) for w in words[1:5]), words[5:] == ["maximized"], end

    def helper(self, mode, *args):
        report = super().helper(mode, *args)
        self.started_helper = self.session.started[-1]
        return report

    def cover_desktop(self):
        """Random pixels over the whole virtual screen, gaps between the monitors included."""
        vs = self.layout.virtual_screen
        shown, _, _ = self.show_window("noise", vs)
        self.assertEqual(shown, vs, "the noise window covers the virtual screen")

    def start_mirelo(self, **settings):
        """Starts Mirelo with these settings (and no start-up balloon) and waits until its tray
        icon is there: it registers its hotkey right after. The test ends with Mirelo closed as
        a user closes it."""
        self.registry.add_setting("ShowBalloonOnStartup", 0)
        for name, value in settings.items():
            self.registry.add_setting(name, value)
        icons = self.session.docked_icons()
        self.mirelo.start()
        self.addCleanup(self.mirelo.stop)
        wait_for(lambda: self.session.docked_icons() > icons, 30, 0.1, "Mirelo's tray icon")

    def move_pointer(self, point):
        """Moves the mouse to a point of the virtual screen."""
        self.pointer.move(*self.layout.to_x(point))

    def screen_picture(self):
        """A picture of the whole X screen: the virtual screen, gaps included."""
        picture = self.screen.screenshot()
        self.assertEqual((picture.width, picture.height), self.layout.screen_size)
        return picture

    def saved_files(self):
        folder = self.default_save_folder_unix()
        return sorted(folder.glob("mlo-*.png")) if folder.is_dir() else []

    def press_until(self, condition, timeout=30, what="the press to show"):
        """Presses the hotkey and waits for the condition; returns its value."""
        self.keyboard.key(self.HOTKEY)
        return wait_for(condition, timeout, 0.2, what)

    def press_for_shot(self, timeout=30):
        """Presses the hotkey and returns the picture of the one new shot."""
        known = set(self.saved_files())
        fresh = self.press_until(lambda: [p for p in self.saved_files() if p not in known],
                                 timeout, "a new shot")
        return Image.load(fresh[0])

    def assert_same_picture(self, shot, expected, what):
        """The shot is the expected picture pixel for pixel."""
        self.assertEqual((shot.width, shot.height), (expected.width, expected.height),
                         f"{what}: the size")
        if shot.data != expected.data:
            self.fail(f"{what}: {describe_difference(shot, expected)}")


def describe_difference(shot, expected):
    """Where two pictures of one size differ: the first pixel, and the box of all that do."""
    stride = shot.width * 3
    rows = [y for y in range(shot.height)
            if shot.data[y * stride:(y + 1) * stride] != expected.data[y * stride:(y + 1) * stride]]
    first = rows[0]
    columns = [x for x in range(shot.width) for y in (rows[0], rows[-1])
               if shot.pixel(x, y) != expected.pixel(x, y)]
    x = next(x for x in range(shot.width) if shot.pixel(x, first) != expected.pixel(x, first))
    return (f"{len(rows)} rows differ, from {first} to {rows[-1]}, columns {min(columns)} to "
            f"{max(columns)} on those two; first at ({x}, {first}): "
            f"{shot.pixel(x, first)} instead of {expected.pixel(x, first)}")
