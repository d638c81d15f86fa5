"""The hotkey end to end: what a press saves in each capture range, continuous shooting while the
hotkey is held, the lock file, the single instance, a hotkey that another program holds, ending
the program while files are being written, shots that only ever appear whole, and the clean-up
after a program that was killed while writing.

Settings are put into the registry before the program starts, as a user's earlier run would
have left them. The start-up balloon is switched off where pictures of the screen are compared,
so that it cannot appear between the picture and the shot.
"""

import os
import re
import signal
import threading
import time
import unittest
from pathlib import Path

from harness.files import wait_for_files
from harness.screen import Image
from harness.session import SCREEN_HEIGHT, SCREEN_WIDTH
from harness.testcase import MireloTestCase
from harness.waits import WaitTimeout, scaled, wait_for

HELPER_EXE_NAME = "mirelo_e2e_helper.exe"

HOTKEY = "ctrl+shift+F12"
SHOT_NAME = re.compile(r"^mlo-(\d+)-(\d{8})\.(png|jpg)$")
# A shot being written, or left half written by a program that was killed.
TEMPORARY_SHOT_NAME = re.compile(r"^mlo-(-?\d+)-(\d{8,})\.(png|jpg)\.tmp$")
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"
JPEG_START = b"\xff\xd8\xff"
MAGENTA = (255, 0, 255)

# After a press that is to save nothing, how long to keep watching for a file.
NOTHING_SAVED_WATCH_SECONDS = 3
# How long a series is held before the program is told to end.
HOLD_SECONDS = 1.0
# The shots a held hotkey has begun before a key changes.
SERIES_SHOTS = 3
# The default ContinuousInerval: the least time between two shots of a series.
DEFAULT_INTERVAL_SECONDS = 0.030
# Balloons stay about ten seconds.
BALLOON_GONE_SECONDS = 25
# The noise window leaves the taskbar free.
NOISE_HEIGHT = SCREEN_HEIGHT - 40
# Random pixels make every file slow to encode, so that each stays long in the writing.
NOISE = (0, 0, SCREEN_WIDTH, NOISE_HEIGHT)
# Shots a watcher reads during a series.
WATCHED_SHOTS = 4
# Wine shows a balloon 2 s after it was asked for and keeps it about ten; a save-failed notice
# of the last shot of a series is on the screen this long after that shot's file went, and the
# screen is looked at this often while a series is watched.
NOTICE_SHOWN_SECONDS = 2.0 + 1.5
NOTICE_LOOK_SECONDS = 0.5
# The program's clean-up leaves every temporary file written, stamped or renamed this recently,
# whatever its lock looks like: a program of another Wine prefix may still be writing it.
IN_FLIGHT_SECONDS = 10


def shot_files(folder, extension="png"):
    """{sequence number: path} of the shot files in folder; all must share one prefix."""
    found = {}
    prefixes = set()
    for path in Path(folder).glob(f"mlo-*.{extension}"):
        m = SHOT_NAME.match(path.name)
        if m:
            prefixes.add(m.group(1))
            found[int(m.group(2))] = path
    assert len(prefixes) <= 1, f"several prefixes: {sorted(prefixes)}"
    return found


def is_whole_png(path):
    return path.read_bytes().endswith(PNG_END)


def is_whole_shot(blob, extension):
    """The bytes decode, every one of them, to a picture of the whole screen."""
    image = Image.decode(blob, extension)
    return image is not None and (image.width, image.height) == (SCREEN_WIDTH, SCREEN_HEIGHT)


def temporary_shots(folder):
    folder = Path(folder)
    if not folder.is_dir():
        return []
    return sorted(p.name for p in folder.iterdir() if TEMPORARY_SHOT_NAME.match(p.name))


def newest_change(path):
    """The newest of a file's last write and last change, as the program judges its age."""
    facts = path.stat()
    return max(facts.st_mtime, facts.st_ctime)


def shot_names(folder):
    """The names of every shot in the folder, whatever their prefix."""
    return {path.name for path in Path(folder).glob("mlo-*") if SHOT_NAME.match(path.name)}


class ShotWatcher(threading.Thread):
    """Reads each file the moment a shot name shows in the folder, as an image viewer or a sync
    client would, and keeps the bytes it read."""

    def __init__(self, folder):
        super().__init__(daemon=True)
        self.folder = Path(folder)
        self.seen = {}  # shot name -> the bytes read when it showed
        self._stopping = threading.Event()

    def run(self):
        while not self._stopping.is_set():
            try:
                names = os.listdir(self.folder)
            except FileNotFoundError:
                names = []
            for name in names:
                if name not in self.seen and SHOT_NAME.match(name):
                    try:
                        self.seen[name] = (self.folder / name).read_bytes()
                    except OSError:
                        self.seen[name] = b""  # a shot that went again is no whole file either
            self._stopping.wait(0.002)

    def stop(self):
        self._stopping.set()
        self.join()


class SeriesObserver(threading.Thread):
    """Watches a series as someone beside the program can: every shot number that shows in the
    folder, under its temporary name while it is written or under its shot name, and whether
    the error balloon of a failed save rises above the tray icon. Stopping waits until a notice
    of the last file's failure would be on the screen."""

    def __init__(self, screen, folder, icon_top):
        super().__init__(daemon=True)
        self.screen, self.folder, self.icon_top = screen, Path(folder), icon_top
        self.begun = set()  # numbers that showed, under either name
        self.error_balloon = False
        self._last_new = time.monotonic()
        self._stopping = threading.Event()

    def run(self):
        next_look = 0.0
        while not self._stopping.is_set():
            try:
                names = os.listdir(self.folder)
            except FileNotFoundError:
                names = []
            for name in names:
                m = SHOT_NAME.match(name) or TEMPORARY_SHOT_NAME.match(name)
                if m and int(m.group(2)) not in self.begun:
                    self.begun.add(int(m.group(2)))
                    self._last_new = time.monotonic()
            if time.monotonic() >= next_look:
                self.error_balloon |= error_balloon_in(self.screen.screenshot(), self.icon_top)
                next_look = time.monotonic() + NOTICE_LOOK_SECONDS
            self._stopping.wait(0.002)

    def unsaved(self, shots):
        """The numbers that showed and are not among the shots."""
        return sorted(self.begun - set(shots))

    def stop(self, program_ends=False):
        """Stops once the notice of a failure of the newest file would show, or at once when
        the program (and so its icon) is going."""
        if not program_ends:
            wait_for(lambda: self.error_balloon or
                     time.monotonic() - self._last_new > scaled(NOTICE_SHOWN_SECONDS),
                     60, 0.1, "the span in which a failure's notice shows")
        self._stopping.set()
        self.join()


def reddish_pixels(image, rect):
    left, top, right, bottom = rect
    n = 0
    for y in range(top, bottom):
        for r, g, b in image.row(y, left, right):
            if r >= 180 and g <= 90 and b <= 90:
                n += 1
    return n


def balloon_region(icon_top):
    # The balloon opens above the notification area, at the right end of the screen.
    return (SCREEN_WIDTH - 600, SCREEN_HEIGHT - 320, SCREEN_WIDTH, icon_top - 4)


def error_balloon_in(image, icon_top):
    """Whether a white balloon with the red error sign shows above the tray in the picture."""
    region = balloon_region(icon_top)
    return image.count((255, 255, 255), region) > 2000 and reddish_pixels(image, region) > 20


class HotKeyUser:
    """Starts the program with stored settings, presses the hotkey, runs the test helper beside
    it and watches the files and balloons that follow; mixed into test cases."""

    def setUp(self):
        super().setUp()
        self.folder = self.default_save_folder_unix()
        self.addCleanup(self.stop_helpers)

    def start_with(self, **settings):
        """Starts the program with these settings stored; returns once its hotkey works."""
        for name, value in settings.items():
            self.registry.add_setting(name, value)
        self.mirelo.start()
        # The icon is added before the hotkey is registered and refreshed after: a press before
        # the refresh may come before the registration. A start-up balloon may hide the icon
        # for a while.
        icon = self.screen.wait_for_tray_icon(names=("tray_normal",),
                                              timeout=BALLOON_GONE_SECONDS)
        self.mirelo.focus_desktop()
        return icon

    def restart_clean(self, **settings):
        if self.mirelo.is_running():
            self.mirelo.kill()
        self.registry.reset_program_key()
        self.clear_default_save_folder()
        return self.start_with(**settings)

    def start_helper(self, mode, *args):
        """Starts the helper in the program's desktop; returns the line it reports."""
        return self.helper(mode, *args)(timeout=30)

    def stop_helpers(self):
        for pid in self.session.windows_processes(HELPER_EXE_NAME):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for(lambda: not self.session.windows_processes(HELPER_EXE_NAME), 10,
                 message="the test helper to end")

    def wait_for_shot(self, number, extension="png"):
        name = f"mlo-*-{number:08d}.{extension}"
        return wait_for_files(self.folder, name, 1, 15)[0]

    def lock_files(self):
        return sorted(Path(self.folder).glob("mlo-*-.tmp")) if Path(self.folder).is_dir() else []

    def is_hidden(self, path):
        """The DOS hidden attribute as Windows programs see it."""
        out = self.session.wine("cmd", "/c", "attrib", self.session.to_windows(path)).stdout
        for line in out.decode(errors="replace").splitlines():
            if line.rstrip().endswith(path.name):
                return "H" in line[: line.find(":\\") - 1]
        raise AssertionError(f"attrib does not list {path.name}: {out!r}")

    def error_balloon_visible(self, icon_top):
        """Whether a white balloon with the red error sign shows above the tray now."""
        return error_balloon_in(self.screen.screenshot(), icon_top)

    def error_balloon_shown(self, icon_top, timeout=15):
        """True once a white balloon with the red error sign shows above the tray."""
        try:
            return wait_for(lambda: self.error_balloon_visible(icon_top), timeout, 0.5,
                            "the error balloon")
        except WaitTimeout:
            return False

    def balloon_shown(self, icon_top, timeout):
        """True once a balloon (a large white box) shows above the tray."""
        region = balloon_region(icon_top)
        try:
            return wait_for(
                lambda: self.screen.screenshot().count((255, 255, 255), region) > 2000, timeout,
                0.5, "a balloon")
        except WaitTimeout:
            return False

    def observe_series(self, icon_top):
        observer = SeriesObserver(self.screen, self.folder, icon_top)
        observer.start()
        self.addCleanup(observer.stop, True)
        return observer

    def assert_series_saved(self, observer, shots):
        """Every shot that showed was saved under its number, numbered from 0 without a gap, and
        no save-failed notice rose. `shots` is shot_files() of the folder, or a callable that
        gives it while a running program still writes."""
        current = shots if callable(shots) else lambda: shots
        try:
            wait_for(lambda: observer.begun <= set(current()), 60, 0.1,
                     "every shot that showed to be saved")
        except WaitTimeout:
            pass  # told below
        self.assertFalse(observer.error_balloon, "a save-failed notice rose")
        saved = current()
        self.assertEqual(sorted(saved), list(range(len(saved))))
        self.assertEqual(observer.unsaved(saved), [], "begun and never saved")

    def assert_next_press_numbers_on(self):
        """A press once a series is saved gets the number that follows the series' last shot:
        a number that the series gave out to a shot that was then lost shows as a gap."""
        count = len(shot_files(self.folder))
        self.keyboard.key(HOTKEY)
        self.wait_for_shot(count)
        wait_for(lambda: not temporary_shots(self.folder), 15, 0.05, "the press's shot")
        shots = shot_files(self.folder)
        self.assertEqual(sorted(shots), list(range(len(shots))))

    def press_and_compare_with_screen(self, number, crop=None):
        """Presses the hotkey and checks that shot `number` shows the screen (or crop of it)."""
        before = self.screen.screenshot()
        self.keyboard.key(HOTKEY)
        path = self.wait_for_shot(number)
        expected = before.crop(*crop) if crop else before
        image = Image.load(path)
        self.assertEqual((image.width, image.height), (expected.width, expected.height))
        # The tray icon flashes after each saved file, so after an earlier shot it may show the
        # one picture on the screen and the other in the shot: its square is left out.
        icon = None if crop else self.screen.find_tray_icon(before)
        if icon is not None:
            _, left, top = icon
            square = (left, top, left + 16, top + 16)
            image, expected = image.blanked(square), expected.blanked(square)
        self.assertEqual(image.data, expected.data, f"{path.name} differs from the screen")
        return path


class HotKeyTest(HotKeyUser, MireloTestCase):
    def test_first_press_creates_the_folder_saves_the_screen_and_numbers_on(self):
        self.start_with(ShowBalloonOnStartup=0)
        self.assertFalse(Path(self.folder).exists(), "the folder exists before the first press")

        started = time.time()
        first = self.press_and_compare_with_screen(0)
        m = SHOT_NAME.match(first.name)
        self.assertIsNotNone(m, first.name)
        self.assertEqual(m.group(3), "png")
        # The prefix is the Unix time of the first press.
        self.assertLessEqual(abs(int(m.group(1)) - started), 120)

        # The prefix is reserved by a hidden lock file for as long as the program runs.
        locks = self.lock_files()
        self.assertEqual([p.name for p in locks], [f"mlo-{m.group(1)}-.tmp"])
        self.assertTrue(self.is_hidden(locks[0]))

        second = self.press_and_compare_with_screen(1)
        self.assertEqual(SHOT_NAME.match(second.name).group(1), m.group(1))
        self.assertEqual(sorted(shot_files(self.folder)), [0, 1])

        self.assertTrue(self.mirelo.stop())
        self.assertEqual(self.lock_files(), [])
        self.assertEqual(sorted(shot_files(self.folder)), [0, 1])
        self.assertEqual(temporary_shots(self.folder), [])

    def test_jpeg_format_writes_jpg_files(self):
        self.start_with(SSFormat=1, ShowBalloonOnStartup=0)
        before = self.screen.screenshot()
        self.keyboard.key(HOTKEY)
        path = self.wait_for_shot(0, "jpg")
        blob = path.read_bytes()
        self.assertTrue(blob.startswith(JPEG_START))
        # Every warning of ImageMagick's decoder counts as a failure.
        image = Image.decode(blob, "jpg")
        self.assertIsNotNone(image, "ImageMagick warns about the file or cannot read it")
        self.assertEqual((image.width, image.height), (before.width, before.height))
        # Lossy, but the picture is the screen's.
        mean = sum(abs(a - b) for a, b in zip(image.data, before.data)) / len(image.data)
        self.assertLess(mean, 4.0)
        self.assertEqual(shot_files(self.folder, "png"), {})

    def test_each_range_saves_an_image_of_its_size(self):
        cases = [
            ("preset", dict(ScreenShotRange=4, SSRectLeft=100, SSRectTop=50, SSRectRight=420,
                            SSRectBottom=290), (100, 50, 420, 290)),
            # Only the part that lies on the monitor is taken.
            ("preset partly off the screen", dict(ScreenShotRange=4, SSRectLeft=1100,
                                                  SSRectTop=700, SSRectRight=1500,
                                                  SSRectBottom=900), (1100, 700, 1280, 800)),
            ("cursor monitor", dict(ScreenShotRange=1), None),
        ]
        for name, settings, crop in cases:
            with self.subTest(name):
                self.restart_clean(ShowBalloonOnStartup=0, **settings)
                self.pointer.move(640, 400)
                self.press_and_compare_with_screen(0, crop)

        with self.subTest("active window"):
            self.restart_clean(ShowBalloonOnStartup=0, ScreenShotRange=2)
            shown = self.start_helper("window", "200", "150", "300", "200")
            self.assertEqual(shown, "shown 200 150 500 350")
            self.keyboard.key(HOTKEY)
            image = Image.load(self.wait_for_shot(0))
            self.assertEqual((image.width, image.height), (300, 200))
            self.assertEqual(image.count(MAGENTA), 300 * 200)

    def test_nothing_to_capture_saves_nothing_and_warns(self):
        cases = [
            ("empty preset", dict(ScreenShotRange=4)),
            ("preset wholly off the screen", dict(ScreenShotRange=4, SSRectLeft=2000,
                                                  SSRectTop=2000, SSRectRight=2100,
                                                  SSRectBottom=2100)),
            ("active window that is not visible", dict(ScreenShotRange=2)),
        ]
        for name, settings in cases:
            with self.subTest(name):
                _, _, icon_top = self.restart_clean(ShowBalloonOnStartup=0, **settings)
                if settings["ScreenShotRange"] == 2:
                    self.assertEqual(self.start_helper("hidden"), "foreground hidden")
                self.assertFalse(self.error_balloon_shown(icon_top, timeout=1))

                self.keyboard.key(HOTKEY)
                self.assertTrue(self.error_balloon_shown(icon_top), "no error balloon")
                # The press went through to the capture: the folder was prepared.
                self.assertEqual(len(self.lock_files()), 1)
                time.sleep(scaled(NOTHING_SAVED_WATCH_SECONDS))
                self.assertEqual(shot_files(self.folder), {})

                if settings["ScreenShotRange"] == 2:
                    # With a visible window active the same program saves it.
                    self.stop_helpers()
                    self.start_helper("window", "100", "100", "120", "80")
                    self.keyboard.key(HOTKEY)
                    wait_for(lambda: shot_files(self.folder), 15,
                             message="a shot of the active window")
                    [path] = shot_files(self.folder).values()
                    image = Image.load(path)
                    self.assertEqual((image.width, image.height), (120, 80))
                self.stop_helpers()

    def test_held_hotkey_shoots_a_series_until_a_key_changes(self):
        _, _, icon_top = self.start_with(Continuous=1, ShowBalloonOnStartup=0)
        # (what changes while the rest stays held, what is let go afterwards)
        cases = [
            ("key let go", lambda: self.keyboard.key_up("F12"), "ctrl+shift"),
            ("modifier let go", lambda: self.keyboard.key_up("shift"), "ctrl+F12"),
            ("another modifier pressed", lambda: self.keyboard.key_down("alt"),
             "ctrl+shift+alt+F12"),
        ]
        for name, change, rest in cases:
            with self.subTest(name):
                before = len(shot_files(self.folder))
                observer = self.observe_series(icon_top)
                held_from = time.monotonic()
                self.keyboard.key_down(HOTKEY)
                try:
                    # Held until the series has begun a few shots of its own.
                    wait_for(lambda: len(observer.begun - set(range(before))) >= SERIES_SHOTS,
                             30, 0.01, f"{SERIES_SHOTS} shots of the held hotkey")
                    change()
                    held = time.monotonic() - held_from
                    # The shots already taken are written: every number that showed is saved
                    # and none is on its way.
                    wait_for(lambda: observer.begun <= set(shot_files(self.folder)) and
                             not temporary_shots(self.folder), 60, 0.05,
                             "the series' shots to be written once the keys changed (a series "
                             "that goes on keeps writing)")
                    stopped = len(shot_files(self.folder))
                    # The rest still held, watched until no new shot has shown for as long as a
                    # failure's notice takes to rise: a series that goes on shows shot after
                    # shot meanwhile.
                    try:
                        observer.stop()
                    except WaitTimeout:
                        self.fail(f"the series went on: {len(shot_files(self.folder)) - stopped} "
                                  "shots after the keys changed, and more coming")
                    self.assertEqual(len(shot_files(self.folder)), stopped, "the series went on")
                finally:
                    self.keyboard.key_up(rest)
                # The held key asked for shot after shot, never faster than the interval.
                self.assertGreaterEqual(stopped - before, SERIES_SHOTS)
                self.assertLessEqual(stopped - before, held / DEFAULT_INTERVAL_SECONDS + 1)
                self.assert_series_saved(observer, lambda: shot_files(self.folder))
                # The next press: the key ups came before it, in the order the keys were sent.
                self.assert_next_press_numbers_on()
        # Every shot of every series was written to its end.
        self.assertTrue(self.mirelo.stop())
        self.assertEqual(temporary_shots(self.folder), [])

    def test_second_start_ends_at_once_and_the_first_keeps_running(self):
        self.start_with()
        [first] = self.mirelo.pids()
        result = self.session.run(["wine", str(self.mirelo.exe)], timeout=60, capture=False)
        self.assertEqual(result.returncode, 0)
        time.sleep(scaled(1))
        self.assertEqual(self.mirelo.pids(), [first])
        # The first still answers its hotkey.
        self.keyboard.key(HOTKEY)
        self.wait_for_shot(0)

    def test_second_start_repeats_the_in_tray_balloon_only_when_it_is_on(self):
        for show in (1, 0):
            with self.subTest(ShowBalloonOnStartup=show):
                _, _, icon_top = self.restart_clean(ShowBalloonOnStartup=show)
                self.assertEqual(self.balloon_shown(icon_top, timeout=8), show == 1)
                if show:
                    wait_for(lambda: not self.balloon_shown(icon_top, timeout=0.1),
                             BALLOON_GONE_SECONDS, 1, "the start-up balloon to go")
                self.session.run(["wine", str(self.mirelo.exe)], timeout=60, capture=False)
                self.assertEqual(self.balloon_shown(icon_top, timeout=8), show == 1)

    def test_hotkey_taken_by_another_program_shows_the_error(self):
        self.assertEqual(self.start_helper("hotkey"), "registered")
        self.mirelo.start()
        _, _, icon_top = self.screen.wait_for_tray_icon(names=("tray_error",))
        # The balloon comes after the icon has been refreshed with the result of registering.
        self.assertTrue(self.error_balloon_shown(icon_top), "no error balloon")
        # The balloon's tail covers the icon for a while; then the error icon shows on.
        name, _, _ = self.screen.wait_for_tray_icon(timeout=BALLOON_GONE_SECONDS)
        self.assertEqual(name, "tray_error")

    def test_ending_while_files_are_written_leaves_only_whole_files(self):
        # One encoder makes the shots queue up.
        self.start_helper("noise", *map(str, NOISE))
        _, _, icon_top = self.start_with(Continuous=1, EncoderThreads=1, ShowBalloonOnStartup=0)
        # Without the taskbar, where the tray icon flashes with every file.
        screen = self.screen.screenshot().crop(*NOISE)

        observer = self.observe_series(icon_top)
        self.keyboard.key_down(HOTKEY)
        try:
            time.sleep(scaled(HOLD_SECONDS))
            self.mirelo.run_in_desktop("taskkill", "/im", self.mirelo.EXE_NAME)
            # A series holds the program until the keys are let go.
            time.sleep(scaled(2))
            self.assertTrue(self.mirelo.is_running(), "ended while the hotkey was held")
        finally:
            self.keyboard.key_up(HOTKEY)
        self.assertTrue(self.mirelo.wait_until_ended(60))
        observer.stop(program_ends=True)

        shots = shot_files(self.folder)
        self.assertGreaterEqual(len(shots), 2)
        # Ending with shots still to write loses none of them, the last one among them.
        self.assert_series_saved(observer, shots)
        broken = [p.name for p in shots.values() if not is_whole_png(p)]
        self.assertEqual(broken, [])
        last = Image.load(shots[max(shots)])
        self.assertEqual((last.width, last.height), (SCREEN_WIDTH, SCREEN_HEIGHT))
        self.assertEqual(last.crop(*NOISE).data, screen.data)
        self.assertEqual(self.lock_files(), [])
        self.assertEqual(temporary_shots(self.folder), [], "a shot was not finished")

    def test_a_watcher_reads_only_whole_shots_while_a_series_is_written(self):
        self.start_helper("noise", *map(str, NOISE))
        for format_value, extension in ((0, "png"), (1, "jpg")):
            with self.subTest(extension):
                self.restart_clean(Continuous=1, SSFormat=format_value, ShowBalloonOnStartup=0)
                watcher = ShotWatcher(self.folder)
                watcher.start()
                try:
                    self.keyboard.key_down(HOTKEY)
                    try:
                        wait_for(lambda: len(watcher.seen) >= WATCHED_SHOTS, 60,
                                 message=f"{WATCHED_SHOTS} shots")
                    finally:
                        self.keyboard.key_up(HOTKEY)
                finally:
                    watcher.stop()
                broken = [name for name, blob in sorted(watcher.seen.items())
                          if not is_whole_shot(blob, extension)]
                self.assertEqual(broken, [], f"read before they were whole, of {len(watcher.seen)}")
                # And every shot that was begun was finished.
                self.assertTrue(self.mirelo.stop())
                self.assertEqual(temporary_shots(self.folder), [])

    def test_killed_while_writing_leaves_no_partial_shot_and_the_next_start_clears_up(self):
        # The noise window keeps the desktop open for the second start.
        self.start_helper("noise", *map(str, NOISE))
        self.start_with(Continuous=1, EncoderThreads=4, ShowBalloonOnStartup=0)
        pids = self.mirelo.pids()
        self.keyboard.key_down(HOTKEY)
        try:
            wait_for(lambda: shot_files(self.folder) and temporary_shots(self.folder), 60,
                     0.01, "shots written and shots being written")
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
        finally:
            self.keyboard.key_up(HOTKEY)
        self.mirelo.kill()  # waits until it has gone

        shots = shot_files(self.folder)
        broken = [p.name for p in shots.values() if not is_whole_shot(p.read_bytes(), "png")]
        self.assertEqual(broken, [], f"of {len(shots)}")
        left = temporary_shots(self.folder)
        self.assertNotEqual(left, [], "killed while no shot was being written")
        self.assertEqual(self.lock_files(), [], "the lock goes with the program")

        # The first shot of the next start prepares the folder, which removes what the killed
        # program left, since no running program holds its prefix any more, once nothing has
        # touched it for the span in which a program that cannot be seen may still be writing.
        folder = Path(self.folder)
        wait_for(lambda: all(time.time() - newest_change(folder / name) > IN_FLIGHT_SECONDS + 1
                             for name in left),
                 IN_FLIGHT_SECONDS * 3, 0.5, "the killed program's files to age")
        killed = shot_names(self.folder)
        self.start_with(Continuous=0)
        self.keyboard.key(HOTKEY)
        wait_for(lambda: shot_names(self.folder) - killed, 15, message="the next shot")
        self.assertEqual(temporary_shots(self.folder), [], f"left by the killed program: {left}")
        self.assertLessEqual(killed, shot_names(self.folder))
        self.assertEqual(len(self.lock_files()), 1)

if __name__ == "__main__":
    unittest.main()
