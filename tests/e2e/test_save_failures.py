"""Saves that fail, as a user meets them: the error balloon shows at once and is not buried by the
failures that follow, a relative save folder saves nowhere, and a save folder deleted while the
program runs is made again with a prefix of its own.

Wine's tray shows a balloon only after a fixed create timer of 2000 ms, and every new balloon on
the same icon hides the one waiting and starts that timer again. So the earliest a notice can be
seen is 2 s after the program asked for it, and notices that keep coming faster than that are
never seen at all.
"""

import errno
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness.files import wait_for_files
from harness.testcase import MireloTestCase
from harness.waits import scaled, wait_for
from test_hotkey import HOTKEY, SHOT_NAME, HotKeyUser, shot_files

# Wine's delay before any balloon shows (its BALLOON_CREATE_TIMER).
WINE_BALLOON_DELAY_SECONDS = 2.0
# "Within a second of the first failure": Wine's delay and one second more.
FIRST_BALLOON_SECONDS = WINE_BALLOON_DELAY_SECONDS + 1.0
# Presses as quick as a user's, as in the report that single presses buried the balloon.
PRESS_GAP_SECONDS = 0.45
# A series is held at most this long while the balloon is awaited; a program that buries its
# balloon shows none however long the key stays down.
HELD_BALLOON_SECONDS = 10
TMPFS_SIZE = "1m"
# A user pressing again and again a few seconds apart, each press inside the quiet span that
# keeps a failure's notice from being shown again.
SLOW_PRESS_GAP_SECONDS = 2.0
# The program reminds of failures that keep coming once its last notice is a minute old; the
# test gives it that minute and a few presses more.
REMINDER_SECONDS = 60 + 15
# The balloon must not come back before that minute. Measured from when the test saw the first
# balloon, which may be seconds after it rose on a busy machine, so the floor leaves room.
EARLIEST_REMINDER_SECONDS = 40


def fill_up(folder):
    """Writes into one file until the file system has no byte left."""
    fd = os.open(folder / "filler", os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        for chunk in (65536, 4096, 1):
            try:
                while True:
                    os.write(fd, b"\0" * chunk)
            except OSError as error:
                if error.errno != errno.ENOSPC:
                    raise
    finally:
        os.close(fd)


class SaveFailureTest(HotKeyUser, MireloTestCase):
    def scratch_dir(self):
        path = Path(tempfile.mkdtemp(prefix="mirelo-e2e-failures-"))
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def full_file_system(self):
        """A tmpfs without a free byte, or None where the machine does not allow mounting."""
        mount_point = self.scratch_dir() / "full"
        mount_point.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={TMPFS_SIZE}", "tmpfs",
                                  str(mount_point)], capture_output=True)
        if mounted.returncode != 0:
            return None

        def unmount():
            # The program holds its lock file there until it ends.
            self.session.end_desktop_programs()
            subprocess.run(["umount", str(mount_point)], capture_output=True)

        self.addCleanup(unmount)
        fill_up(mount_point)
        return mount_point

    def test_a_held_hotkey_saving_into_a_failing_place_shows_the_error_balloon_while_held(self):
        def full(_folder):
            return None  # the place fails from the first shot on

        def removed(folder):
            # Once the series saves, the folder goes, as when the user deletes it.
            wait_for_files(folder, "mlo-*.png", 1, 15)
            gone = folder.with_name(folder.name + "-gone")
            os.rename(folder, gone)
            self.addCleanup(shutil.rmtree, gone, True)

        cases = [("a folder removed mid-series", None, removed),
                 ("a full file system", self.full_file_system(), full)]
        for name, place, during_hold in cases:
            with self.subTest(name):
                if during_hold is full and place is None:
                    self.skipTest("mounting is not allowed on this machine")
                settings = dict(Continuous=1, ShowBalloonOnStartup=0)
                if place is not None:
                    settings["SaveDirectory"] = self.session.to_windows(place)
                _, _, icon_top = self.restart_clean(**settings)
                folder = place if place is not None else Path(self.folder)

                self.keyboard.key_down(HOTKEY)
                try:
                    during_hold(folder)
                    shown = self.error_balloon_shown(icon_top, HELD_BALLOON_SECONDS)
                finally:
                    self.keyboard.key_up(HOTKEY)
                self.assertTrue(shown, "no error balloon while the hotkey was held")
                if place is not None:
                    self.assertEqual(shot_files(place), {})

    def start_failing_to_save(self):
        """Starts the program with a file where the save folder should be, so that every press
        fails to prepare it. Returns the file and the top of the tray icon."""
        blocker = self.scratch_dir() / "not-a-folder"
        blocker.write_text("a file where the save folder should be\n")
        _, _, icon_top = self.start_with(SaveDirectory=self.session.to_windows(blocker),
                                         ShowBalloonOnStartup=0)
        return blocker, icon_top

    def press_until(self, done, gap, seconds, awaited):
        """Presses the hotkey every `gap` seconds, the first at once, until done(now) comes
        true; fails when `seconds` have passed. Returns the number of presses."""
        start = time.monotonic()
        deadline = start + scaled(seconds)
        next_press = start
        presses = 0
        while True:
            now = time.monotonic()
            if done(now):
                return presses
            self.assertLess(now, deadline, f"no {awaited} after {presses} failing presses")
            if now >= next_press:
                self.keyboard.key(HOTKEY)
                presses += 1
                next_press += gap

    def test_rapid_failing_presses_show_the_balloon_within_a_second_of_the_first(self):
        blocker, icon_top = self.start_failing_to_save()
        # The presses go on while the balloon is awaited: each one fails again.
        self.press_until(lambda _: self.error_balloon_visible(icon_top), PRESS_GAP_SECONDS,
                         FIRST_BALLOON_SECONDS, "error balloon")
        self.assertTrue(blocker.is_file())

    def test_failing_presses_a_few_seconds_apart_show_the_balloon_again_after_a_minute(self):
        blocker, icon_top = self.start_failing_to_save()
        # Every press fails, each inside the quiet span of the one before: the first press's
        # balloon rises, goes on its own, and comes back only as the minute's reminder.
        first_seen = None
        gone = False

        def reminded(now):
            nonlocal first_seen, gone
            visible = self.error_balloon_visible(icon_top)
            if first_seen is None:
                first_seen = now if visible else None
            elif not gone:
                gone = not visible
            else:
                return visible
            return False

        presses = self.press_until(reminded, SLOW_PRESS_GAP_SECONDS, REMINDER_SECONDS,
                                   "reminder")
        self.assertGreaterEqual(time.monotonic() - first_seen, EARLIEST_REMINDER_SECONDS,
                                f"the balloon came back after {presses} presses, before the minute")
        self.assertTrue(blocker.is_file())

    def test_a_relative_save_folder_saves_nowhere_and_shows_the_notice(self):
        # The program's current folder is the one it was started from, the harness's.
        working = Path.cwd()
        drive_c = self.session.prefix / "drive_c"

        def remove_strays():
            # Only a program that saves into a relative folder leaves these.
            for stray in working.glob("mlo-*"):
                stray.unlink()
            shutil.rmtree(drive_c / "shots", ignore_errors=True)

        self.addCleanup(remove_strays)
        for relative in (".", "C:shots"):
            with self.subTest(relative):
                _, _, icon_top = self.restart_clean(SaveDirectory=relative,
                                                    ShowBalloonOnStartup=0)
                self.keyboard.key(HOTKEY)
                self.assertTrue(self.error_balloon_shown(icon_top), "no error balloon")
                self.assertEqual(sorted(working.glob("mlo-*")), [])
                self.assertFalse((drive_c / "shots").exists())
                # The setting is left for the user to mend.
                self.assertEqual(self.registry.settings().get("SaveDirectory"), relative)

    def test_a_folder_deleted_while_running_is_made_again_with_a_prefix_of_its_own(self):
        self.start_with(ShowBalloonOnStartup=0)
        self.keyboard.key(HOTKEY)
        old_prefix = SHOT_NAME.match(self.wait_for_shot(0).name).group(1)
        shutil.rmtree(self.folder)
        # Prefixes are seconds: the next one can differ only from the next second on.
        wait_for(lambda: time.time() >= int(old_prefix) + 1, 5, 0.1, "the next second")

        self.keyboard.key(HOTKEY)
        new_prefix = SHOT_NAME.match(self.wait_for_shot(0).name).group(1)
        self.assertNotEqual(new_prefix, old_prefix)
        # The new prefix is reserved, so no second instance sharing the folder can take it.
        self.assertEqual([p.name for p in self.lock_files()], [f"mlo-{new_prefix}-.tmp"])
        self.assertTrue(self.is_hidden(self.lock_files()[0]))


if __name__ == "__main__":
    unittest.main()
