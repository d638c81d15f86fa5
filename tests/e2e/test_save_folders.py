"""Save folders as users share, watch and name them: a second Mirelo in another Wine prefix, which
cannot see the first one's open files, saving into the same folder while the first holds a
series, and started again at once and seconds later; a program that opens every new file of the
folder the moment it can, as an indexer or a sync client does; a save folder whose path is longer
than Windows' MAX_PATH; another program's files under names of the program's forms beside its own
leftovers; and save folders typed with trailing dots or spaces.
"""

import fcntl
import itertools
import shutil
import tempfile
import time
import unittest
from pathlib import Path

from harness.files import wait_for_files
from harness.keys import Keyboard
from harness.paths import helper_exe
from harness.program import Mirelo
from harness.registry import Registry
from harness.screen import Screen
from harness.session import Session
from harness.testcase import MireloTestCase
from harness.waits import wait_for
from test_hotkey import (HOTKEY, IN_FLIGHT_SECONDS, NOISE, SHOT_NAME, TEMPORARY_SHOT_NAME,
                         HotKeyUser, is_whole_png, newest_change, shot_files, shot_names,
                         temporary_shots)

# The second prefix, made once beside the first as a copy of it.
SECOND_PREFIX_NAME = "wineprefix-second"
# Starts of the second program while the first holds its series, and presses after each: every
# start's first press prepares the folder, which runs the clean-up of what programs that died
# left there. Each start after the first comes at once after the end of the one before (within
# the same second on a fast machine, so that it may take its earlier prefix again), or once the
# clock has passed the last one's prefix, so that it must take another.
FIRST, AT_ONCE, SECONDS_APART = "first", "at once", "seconds apart"
SECOND_PROGRAM_STARTS = (FIRST, AT_ONCE, SECONDS_APART, AT_ONCE)
PRESSES_PER_START = 2
# Seconds from a start seconds apart on that another program's locks hold, so that the start
# after it, at once, finds that start's prefix free again as a start within the same second
# would: far longer than the two starts take.
LOCKED_SECONDS = 60
# Shots of the first program's series before the second one presses.
SERIES_UNDER_WAY = 2
# How long the reader keeps each file open, as an indexer reading a file's head does.
READER_HOLD_MS = 20
# Shots of a series that the reader has to meet.
READ_SHOTS = 8
# The length of the long save folder, past MAX_PATH (260).
LONG_FOLDER_CHARACTERS = 300

# Names of the program's forms, as another program may give its own files: temporary shots of
# eight and of nine digits, a JPEG one, and a lock file; {} takes a prefix's seconds.
LOOK_ALIKE_NAMES = ("mlo-{}-00000001.png.tmp", "mlo-{}-000000001.png.tmp",
                    "mlo-{}-00000001.jpg.tmp", "mlo-{}-.tmp")
LOOK_ALIKE_CONTENTS = {
    "text": b"another program's notes\r\n",
    "empty": b"",
    "PNG-signed": b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR",
}
# Seconds of the look-alikes' prefixes, one for each file, so that no lock judges another's shot.
FIRST_LOOK_ALIKE_SECONDS = 1000


def program_would_leave(name, content):
    """Whether the program itself leaves a file of this name and content when it dies: a
    temporary shot empty or with its format's signature. Its lock files are hidden, which no
    file made here is."""
    return not name.endswith("-.tmp") and (
        content == "empty" or (content == "PNG-signed" and name.endswith(".png.tmp")))


def shots_by_prefix(folder):
    """{prefix: sorted shot numbers} of every shot in the folder."""
    found = {}
    for path in Path(folder).iterdir():
        m = SHOT_NAME.match(path.name)
        if m:
            found.setdefault(m.group(1), []).append(int(m.group(2)))
    return {prefix: sorted(numbers) for prefix, numbers in found.items()}


class SaveFolderTest(HotKeyUser, MireloTestCase):
    def scratch_folder(self, name):
        path = Path(tempfile.mkdtemp(prefix=f"mirelo-e2e-{name}-"))
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def hold_locks(self, folder, first_seconds, count):
        """Lock files for count seconds from first_seconds on, held as another Mirelo holds its
        own (its first byte locked, which every Wine prefix sees) until the test ends; their
        names."""
        names = []
        for seconds in range(first_seconds, first_seconds + count):
            lock = open(Path(folder) / f"mlo-{seconds}-.tmp", "xb")
            self.addCleanup(lock.close)
            fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
            names.append(Path(lock.name).name)
        return names

    def test_two_wine_prefixes_saving_into_one_folder_lose_no_shot_of_either(self):
        folder = self.scratch_folder("shared")
        place = self.session.to_windows(folder)  # Z:, which both prefixes map to the root
        other = Session(prefix=self.session.build_dir / SECOND_PREFIX_NAME,
                        template=self.session.prefix)
        self.addCleanup(other.close)
        other_mirelo, other_screen = Mirelo(other), Screen(other)
        other_keyboard = Keyboard(other)
        for name, value in (("SaveDirectory", place), ("ShowBalloonOnStartup", 0)):
            Registry(other).add_setting(name, value)
        # Keeps the second desktop open from one start of its program to the next.
        marker = self.scratch_folder("marker") / "marker.txt"
        other_mirelo.run_in_desktop(str(helper_exe()), "window", "0", "0", "40", "40",
                                    other.to_windows(marker))
        wait_for(marker.exists, 60, message="the second desktop's window")

        # Random pixels keep every file of the series long in the writing.
        self.start_helper("noise", *map(str, NOISE))
        self.start_with(Continuous=1, SaveDirectory=place, ShowBalloonOnStartup=0)
        self.keyboard.key_down(HOTKEY)
        others_locks = []
        try:
            wait_for(lambda: len(shot_files(folder)) >= SERIES_UNDER_WAY, 30, 0.1,
                     "the series to be under way")
            [series] = shots_by_prefix(folder)

            def others_shots():
                """{(prefix, number)} of the shots that are not the series'."""
                return {(prefix, number) for prefix, numbers in shots_by_prefix(folder).items()
                        if prefix != series for number in numbers}

            starts = []  # the shots of each start of the second program, in their order
            prefix_seconds = None
            for how in SECOND_PROGRAM_STARTS:
                if how == SECONDS_APART:
                    wait_for(lambda: time.time() >= int(prefix_seconds) + 1, 30, 0.1,
                             "the clock to pass the last start's second")
                    # The first free prefix from now on is the same for this start and the
                    # next, as for two starts within one second.
                    others_locks = self.hold_locks(folder, int(time.time()), LOCKED_SECONDS)
                before = others_shots()
                other_mirelo.start()
                other_screen.wait_for_tray_icon(names=("tray_normal",))
                other_mirelo.focus_desktop()
                for _ in range(PRESSES_PER_START):
                    count = len(others_shots())
                    other_keyboard.key(HOTKEY)
                    wait_for(lambda: len(others_shots()) > count, 15, 0.1,
                             "the second program's shot")
                self.assertTrue(other_mirelo.stop(), "the second program did not end")
                made = sorted(others_shots() - before)
                starts.append((how, made, before))
                prefix_seconds = made[-1][0]
        finally:
            self.keyboard.key_up(HOTKEY)
        self.assertTrue(self.mirelo.stop())

        shots = shots_by_prefix(folder)
        held = shots.pop(series)
        self.assertEqual(held, list(range(len(held))), "shots of the series were lost")
        # A restart may take its earlier prefix again, when that is free at the moment it
        # prepares the folder; it then numbers on after the shots already there. So each start
        # saves one unbroken run of numbers under one prefix, from one past the highest number
        # of that prefix already in the folder, and no name is ever given out twice.
        for i, (how, made, before) in enumerate(starts):
            with self.subTest(start=i, how=how):
                self.assertEqual(len(made), PRESSES_PER_START, "a press saved no new shot")
                prefixes = {prefix for prefix, _ in made}
                self.assertEqual(len(prefixes), 1, f"one start, several prefixes: {made}")
                [prefix] = prefixes
                earlier = [number for p, number in before if p == prefix]
                if how == SECONDS_APART:
                    self.assertEqual(earlier, [], "a prefix of a second gone by was taken")
                first = max(earlier, default=-1) + 1
                self.assertEqual([number for _, number in made],
                                 list(range(first, first + PRESSES_PER_START)),
                                 "the start's numbers do not follow on")
        self.assertEqual(sum(len(numbers) for numbers in shots.values()),
                         len(SECOND_PROGRAM_STARTS) * PRESSES_PER_START,
                         "shots of the second program were lost or overwritten")
        broken = [p.name for p in folder.iterdir() if SHOT_NAME.match(p.name) and
                  not is_whole_png(p)]
        self.assertEqual(broken, [])
        self.assertEqual(temporary_shots(folder), [])
        self.assertEqual(sorted(p.name for p in folder.glob("mlo-*-.tmp")), sorted(others_locks),
                         "a lock file was left, or another program's was taken")

    def test_a_reader_opening_every_new_file_keeps_no_shot_from_its_name(self):
        log = self.scratch_folder("reader") / "opened.txt"
        self.start_helper("noise", *map(str, NOISE))
        _, _, icon_top = self.start_with(Continuous=1, ShowBalloonOnStartup=0)
        report = self.helper("reader", self.session.default_save_folder(), str(READER_HOLD_MS),
                             self.session.to_windows(log))
        self.assertEqual(report(30), "reading")

        observer = self.observe_series(icon_top)
        self.keyboard.key_down(HOTKEY)
        try:
            wait_for(lambda: len(shot_files(self.folder)) >= READ_SHOTS, 60, 0.1,
                     f"{READ_SHOTS} shots")
        finally:
            self.keyboard.key_up(HOTKEY)
        wait_for(lambda: not temporary_shots(self.folder), 60, 0.1, "the series' last shots")
        observer.stop()
        self.assert_series_saved(observer, lambda: shot_files(self.folder))
        self.assert_next_press_numbers_on()
        self.assertTrue(self.mirelo.stop())

        shots = shot_files(self.folder)
        self.assertEqual(sorted(shots), list(range(len(shots))), "shots were lost")
        self.assertEqual([p.name for p in shots.values() if not is_whole_png(p)], [])
        self.assertEqual(temporary_shots(self.folder), [])

        def opened():
            return set(log.read_text().split("opened ")[1:]) if log.exists() else set()

        names = {p.name for p in shots.values()}
        wait_for(lambda: names <= {n.strip() for n in opened()}, 30, 0.2,
                 "the reader to have opened every shot")
        # It never got hold of a finished shot under its temporary name.
        self.assertEqual([n for n in opened() if TEMPORARY_SHOT_NAME.match(n.strip())], [])

    def test_a_save_folder_longer_than_max_path_takes_every_shot_under_its_whole_name(self):
        base = self.session.default_save_folder()
        folder = base
        while len(folder) < LONG_FOLDER_CHARACTERS:
            rest = LONG_FOLDER_CHARACTERS - len(folder) - 1
            folder += "\\" + ("長い保存先-" + "x" * 60)[:rest]
        self.assertEqual(len(folder), LONG_FOLDER_CHARACTERS)
        self.start_with(SaveDirectory=folder, ShowBalloonOnStartup=0)
        unix_folder = self.session.to_unix(folder)

        for number in range(2):
            self.keyboard.key(HOTKEY)
            wait_for_files(unix_folder, f"mlo-*-{number:08d}.png", 1, 15)
        self.assertTrue(self.mirelo.stop())

        shots = shot_files(unix_folder)
        self.assertEqual(sorted(shots), [0, 1])
        self.assertEqual([p.name for p in shots.values() if not is_whole_png(p)], [])
        self.assertEqual(sorted(p.name for p in unix_folder.iterdir()),
                         sorted(p.name for p in shots.values()), "more than the shots")
        # Nothing was made anywhere else, under a cut name for instance.
        top = self.session.to_unix(base)
        made = sorted(p for p in top.rglob("*") if p.is_dir())
        chain = sorted(p for p in [unix_folder, *unix_folder.parents] if top in p.parents)
        self.assertEqual(made, chain)

    def test_another_programs_files_under_the_programs_names_keep_their_bytes(self):
        folder = Path(self.folder)
        folder.mkdir(parents=True, exist_ok=True)
        seconds = itertools.count(FIRST_LOOK_ALIKE_SECONDS)
        cases = []  # (what, path, content name, old, held)
        for old in (True, False):
            for form, content, held in itertools.product(LOOK_ALIKE_NAMES, LOOK_ALIKE_CONTENTS,
                                                         (False, True)):
                path = folder / form.format(next(seconds))
                cases.append((f"{path.name} {content} {'old' if old else 'new'}"
                              f"{' held' if held else ''}", path, content, old, held))
            if old:
                # The program's own leftovers of a killed run: shots cut short and their lock,
                # hidden as the program makes them.
                own = [folder / "mlo-900-.tmp", folder / "mlo-900-00000003.png.tmp",
                       folder / "mlo-900-00000004.jpg.tmp"]
                own[1].write_bytes(LOOK_ALIKE_CONTENTS["PNG-signed"])
                own[2].write_bytes(b"\xff\xd8\xff\xe0")
                own[0].write_bytes(b"")
                for path in own:
                    self.session.wine("cmd", "/c", "attrib", "+h", self.session.to_windows(path))
            for _, path, content, case_old, _ in cases:
                if case_old == old:
                    path.write_bytes(LOOK_ALIKE_CONTENTS[content])
            if old:
                # Past the span in which a program that cannot be seen may still be writing.
                wait_for(lambda: all(time.time() - newest_change(c[1]) > IN_FLIGHT_SECONDS + 1
                                     for c in cases), IN_FLIGHT_SECONDS * 3, 0.5,
                         "the old files to age")
        self.assertTrue(all(self.is_hidden(path) for path in own))
        held = [self.session.to_windows(c[1]) for c in cases if c[4]]
        self.assertEqual(self.helper("hold", *held)(), "held")

        # Each start's first press prepares the folder, which runs the clean-up.
        self.start_with(ShowBalloonOnStartup=0)
        for number in range(2):
            self.keyboard.key(HOTKEY)
            self.wait_for_shot(number)
        self.assertTrue(self.mirelo.stop())
        before = shot_names(self.folder)
        self.start_with(ShowBalloonOnStartup=0)
        self.keyboard.key(HOTKEY)
        wait_for(lambda: shot_names(self.folder) - before, 15, message="the next start's shot")
        self.assertTrue(self.mirelo.stop())

        for what, path, content, old, held in cases:
            with self.subTest(what):
                if old and not held and program_would_leave(path.name, content):
                    self.assertFalse(path.exists())
                else:
                    self.assertEqual(path.read_bytes() if path.exists() else "deleted",
                                     LOOK_ALIKE_CONTENTS[content])
        self.assertEqual([p.name for p in own if p.exists()], [])

    def test_a_save_folder_with_trailing_dots_or_spaces_takes_every_shot_or_none_is_made(self):
        base = self.session.default_save_folder()
        top = self.session.to_unix(base)
        # As typed, and the folder the shots go to; None where nothing may be made at all.
        cases = [("dots...", "dots"), ("spaces   ", "spaces"), ("mixed. .\\inner..", "mixed/inner"),
                 ("gone\\...", None), ("gone\\CON", None)]
        for typed, made in cases:
            with self.subTest(typed):
                _, _, icon_top = self.restart_clean(SaveDirectory=base + "\\" + typed,
                                                    ShowBalloonOnStartup=0)
                if made is None:
                    self.keyboard.key(HOTKEY)
                    self.assertTrue(self.error_balloon_shown(icon_top), "no error balloon")
                    self.assertFalse(top.exists(), sorted(top.rglob("*")) if top.exists() else [])
                    continue
                unix_folder = top / made
                for number in range(2):
                    self.keyboard.key(HOTKEY)
                    wait_for_files(unix_folder, f"mlo-*-{number:08d}.png", 1, 15)
                self.assertTrue(self.mirelo.stop())
                shots = shot_files(unix_folder)
                self.assertEqual(sorted(shots), [0, 1])
                self.assertEqual([p.name for p in shots.values() if not is_whole_png(p)], [])
                # One folder for the one text, and nothing in it but the shots.
                self.assertEqual(sorted(p.relative_to(top).as_posix() for p in top.rglob("*")
                                        if p.is_dir()),
                                 sorted(["/".join(made.split("/")[:i + 1])
                                         for i in range(made.count("/") + 1)]))
                self.assertEqual(sorted(p.name for p in unix_folder.iterdir()),
                                 sorted(p.name for p in shots.values()))


if __name__ == "__main__":
    unittest.main()
