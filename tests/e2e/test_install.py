"""The installer and the uninstaller that tools/package.sh makes, run in the program's desktop:
silently, as an administrator or an update would, and once through their Japanese pages, as a
user would. Judged by what they put where, by the Mirelo they leave running (or end), and by
what the uninstaller takes away and what it leaves to the user."""

import os
import re
import shutil
import struct
import sys
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.files import wait_for_files  # noqa: E402
from harness.paths import REPO_ROOT, dist_product  # noqa: E402
from harness.registry import APP_KEY, COMPANY_KEY, SETTINGS_KEY  # noqa: E402
from harness.session import SCREEN_HEIGHT, SCREEN_WIDTH  # noqa: E402
from harness.testcase import MireloTestCase  # noqa: E402
from harness.waits import wait_for  # noqa: E402
from test_hotkey import HOTKEY, PNG_END, SeriesObserver, is_whole_png  # noqa: E402
from test_tray_menu import (  # noqa: E402
    SETTINGS, SETTINGS_TITLE, MenuUser, keep_picture, point_into, visible_windows,
    wait_for_window, window_report, window_texts)

VERSION = "1.0.1.1"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelo"
FRAME_CLASS = "MireloMainFrame"
SETUP_TITLE = f"Mirelo {VERSION} セットアップ"
UNINSTALL_TITLE = f"Mirelo {VERSION} アンインストール"
SHOT_NAME = re.compile(r"^mlo-\d+-\d{8}\.png$")
# The icon resource that the program's own icon has (IDR_MAINFRAME).
PROGRAM_ICON_GROUP = "128"
GUIDE = REPO_ROOT / "docs" / "guide-ja.md"
# What the pages must not show: half-width katakana, the words that Windows and the program
# write with a long vowel mark written without it, and the stock phrases of the installer tool.
UNNATURAL_JAPANESE = (
    ("half-width katakana", re.compile("[\uff61-\uff9f]")),
    ("フォルダ without ー", re.compile("フォルダ(?!ー)")),
    ("コンピュータ without ー", re.compile("コンピュータ(?!ー)")),
    ("インストーラ without ー", re.compile("インストーラ(?!ー)")),
    ("ユーザ without ー", re.compile("ユーザ(?!ー)")),
    ("the stock 「…」をクリックし…", re.compile("」をクリックし(続行|インストール|アンインストール)")),
    ("the stock のために", re.compile("ユーザーのために")),
)
# The silent exit code of a setup or an uninstallation that stopped without changing anything
# (docs/guide-ja.md).
STOPPED = "ended 2"
# A time no build ever gives a file: tells a replaced program file from the one it replaced.
PLANTED_TIME = 1_000_000_000
NOISE_HEIGHT = SCREEN_HEIGHT - 40
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
# Below this sum of red, green and blue a pixel is taken for part of a letter.
LETTER_BRIGHTNESS = 3 * 96
# Rows that a line's letters may lose at a control's bottom edge before the line reads cut.
CUT_ROWS = 2
# The page's line about the Mirelo that an update ends first.
RUNNING_NOTE = "いま動いている Mirelo は、いったん終了させてから"


def last_line_cut(picture, rect):
    """Whether the text in the rectangle of the picture has its last line cut off by the
    rectangle's bottom edge: the rows that hold letters make one band a line, and a line cut
    off is a band that runs into the bottom row shorter than the tallest line."""
    left, top, right, bottom = rect
    bands = []
    start = None
    for y in range(top, bottom):
        letters = any(r + g + b < LETTER_BRIGHTNESS for r, g, b in picture.row(y, left, right))
        if letters and start is None:
            start = y
        if not letters and start is not None:
            bands.append((start, y))
            start = None
    if start is None or not bands:
        return False
    return bottom - start < max(end - begin for begin, end in bands) - CUT_ROWS


def wizard_picture(picture):
    """The part of a page's picture where the welcome and finish pages show the wizard's
    picture."""
    return picture.crop(2, 30, 60, 250).data


class InstallTest(MenuUser, MireloTestCase):
    def setUp(self):
        super().setUp()
        self.setup_exe = dist_product("Mirelo-*-setup.exe")
        profile = self.session.profile_folder()
        self.install_dir = profile + r"\AppData\Local\Programs\Mirelo"
        self.program = self.install_dir + r"\mirelo.exe"
        self.uninstaller = self.install_dir + r"\uninstall.exe"
        self.shortcut = (profile + r"\AppData\Roaming\Microsoft\Windows\Start Menu\Programs"
                         r"\Mirelo.lnk")
        self.remove_installation()
        self.addCleanup(self.remove_installation)

    def remove_installation(self):
        """Leaves no trace of an installation, whatever a failed test left behind. A Run value
        left over would start Mirelo at the next simulated sign-in."""
        self.session.end_desktop_programs()
        shutil.rmtree(self.session.to_unix(self.install_dir), ignore_errors=True)
        self.session.to_unix(self.shortcut).unlink(missing_ok=True)
        self.session.wine("reg", "delete", RUN_KEY, "/v", "Mirelo", "/f")
        self.registry.delete_key(UNINSTALL_KEY)

    # --- Running things in the desktop -------------------------------------------------------

    def install(self, *options):
        """Runs the setup program silently and waits for its end."""
        report = self.helper("run", str(self.setup_exe), "/S", *options)
        self.assertEqual(report(), "ended 0")

    def wait_for_program(self, other_than=(), timeout=30):
        """Waits until a Mirelo runs (one whose pid is not among other_than) and shows its tray
        icon; returns its pid."""
        pids = wait_for(
            lambda: [pid for pid in self.mirelo.pids() if pid not in other_than], timeout,
            message="a new mirelo.exe")
        self.screen.wait_for_tray_icon()
        self.mirelo.focus_desktop()
        return pids[0]

    def program_path(self, pid):
        """The Windows path of the program file that the Wine process runs."""
        args = dict(self.session.prefix_processes()).get(pid)
        self.assertTrue(args, f"process {pid} has ended")
        return args[0]

    def observe_series(self, folder):
        """Watches the series that the running program is about to shoot into folder."""
        _, _, icon_top = self.screen.wait_for_tray_icon()
        observer = SeriesObserver(self.screen, folder, icon_top)
        observer.start()
        self.addCleanup(observer.stop, True)
        return observer

    def assert_whole_numbered_shots(self, folder, observer):
        """Only whole shots, numbered without a gap, and nothing else, not even the lock file;
        every shot that showed while the series was written is among them, and no save-failed
        notice rose while the program ran."""
        observer.stop(program_ends=True)
        names = sorted(p.name for p in folder.iterdir())
        self.assertTrue(all(SHOT_NAME.match(n) for n in names), names)
        numbers = [int(n[-12:-4]) for n in names]
        self.assertEqual(numbers, list(range(len(names))))
        self.assertEqual(observer.unsaved(numbers), [], "begun and never saved")
        self.assertFalse(observer.error_balloon, "a save-failed notice rose")
        self.assertEqual([n for n in names if not is_whole_png(folder / n)], [])

    def sign_in(self):
        """What Windows does for the user at sign-in: wineboot starts the programs of the Run
        key (and of the Startup folder). Returns once it has started them."""
        self.assertEqual(self.helper("run", "wineboot")(), "ended 0")

    def shots(self):
        """{name: content} of the shots in the default save folder."""
        folder = self.default_save_folder_unix()
        return {p.name: p.read_bytes() for p in folder.glob("mlo-*.png")} if folder.is_dir() \
            else {}

    def take_a_shot(self):
        """Presses the hotkey and waits until the new shot is written whole."""
        before = self.shots()
        self.keyboard.key(HOTKEY)
        wait_for(lambda: any(n not in before and c.endswith(PNG_END)
                             for n, c in self.shots().items()),
                 15, 0.2, "a shot from the installed program")

    # --- What an installation consists of ----------------------------------------------------

    def assert_setup_version(self):
        """The version information of the setup program, as its file properties show it."""
        data = self.setup_exe.read_bytes()
        fixed = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO
        self.assertGreater(fixed, 0, "no version information")
        numbers = struct.unpack_from("<4I", data, fixed + 8)
        version = tuple(int(part) for part in VERSION.split("."))
        for high, low in (numbers[:2], numbers[2:]):  # file version, product version
            self.assertEqual((high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF), version)
        for key, value in (("ProductName", "Mirelo"), ("CompanyName", "Tarnwick"),
                           ("FileDescription", "Mirelo セットアップ"),
                           ("FileVersion", VERSION), ("ProductVersion", VERSION)):
            # A string entry: its key, zero-terminated and padded to four bytes, then its text.
            entry = (re.escape(key.encode("utf-16-le")) + b"\x00\x00(?:\x00\x00)?" +
                     re.escape(value.encode("utf-16-le")) + b"\x00\x00")
            self.assertRegex(data, entry, key)

    def product_program(self):
        """mirelo.exe as the portable zip holds it: the installer must carry the same one."""
        with zipfile.ZipFile(dist_product("Mirelo-*-portable.zip")) as archive:
            return archive.read("mirelo.exe")

    def assert_installed(self, autostart):
        program = self.session.to_unix(self.program)
        self.assertEqual(program.read_bytes(), self.product_program())
        self.assertTrue(self.session.to_unix(self.uninstaller).is_file())
        self.assertTrue(self.session.to_unix(self.shortcut).is_file())
        self.assertEqual(self.registry.value(RUN_KEY, "Mirelo"),
                         f'"{self.program}"' if autostart else None)
        entry = self.registry.export(UNINSTALL_KEY)
        size_kb = entry.pop("EstimatedSize")
        self.assertEqual(entry, {
            "DisplayName": "Mirelo",
            "DisplayVersion": VERSION,
            "Publisher": "Tarnwick",
            "DisplayIcon": self.program + ",0",
            "InstallLocation": self.install_dir,
            "UninstallString": f'"{self.uninstaller}"',
            "QuietUninstallString": f'"{self.uninstaller}" /S',
            "NoModify": 1,
            "NoRepair": 1,
        })
        files = (program, self.session.to_unix(self.uninstaller))
        self.assertAlmostEqual(size_kb, sum(p.stat().st_size for p in files) / 1024, delta=2)

    def assert_uninstalled(self):
        # The entry goes last.
        wait_for(lambda: not self.registry.key_exists(UNINSTALL_KEY), 60,
                 message="the uninstaller to remove its entry")
        self.assertFalse(self.session.to_unix(self.install_dir).exists())
        self.assertFalse(self.session.to_unix(self.shortcut).exists())
        self.assertIsNone(self.registry.value(RUN_KEY, "Mirelo"))

    # --- Silent installation -----------------------------------------------------------------

    def assert_entry_shows_the_program_icon(self):
        """The installed-apps entry names icon 0 of a file, which the shell takes from the
        file's first icon group: it must be the program's own icon, not a tray icon."""
        display_icon = self.registry.value(UNINSTALL_KEY, "DisplayIcon")
        file, _, index = display_icon.rpartition(",")
        self.assertEqual(index, "0")
        self.assertTrue(self.session.to_unix(file).is_file(), file)
        self.assertEqual(self.helper("icongroup", file)(),
                         f"first icon group {PROGRAM_ICON_GROUP}")

    def test_silent_install_puts_everything_in_place_and_the_run_value_only_when_wanted(self):
        self.assert_setup_version()
        for options, autostart in (((), True), (("/NOAUTOSTART",), False)):
            with self.subTest(options=options):
                self.remove_installation()
                self.install(*options)
                self.assert_installed(autostart)
                if autostart:
                    self.assert_entry_shows_the_program_icon()

                # A sign-in starts Mirelo only with the Run value; without it the user starts
                # it from the Start menu.
                self.sign_in()
                if autostart:
                    self.wait_for_program()
                else:
                    self.assertFalse(self.mirelo.is_running(), "started without a Run value")
                    self.mirelo.run_in_desktop("start", self.shortcut)
                    self.wait_for_program()
                self.take_a_shot()

        # An update keeps the choice of the installation it replaces.
        self.install()
        self.assert_installed(autostart=False)

    def test_silent_install_over_a_series_ends_it_with_whole_files_and_starts_the_new_one(self):
        self.install()
        program = self.session.to_unix(self.program)
        os.utime(program, (PLANTED_TIME, PLANTED_TIME))
        # Random pixels make every file slow to write; one encoder makes the shots queue up.
        self.helper("noise", "0", "0", str(SCREEN_WIDTH), str(NOISE_HEIGHT))()
        for name, value in (("Continuous", 1), ("EncoderThreads", 1),
                            ("ShowBalloonOnStartup", 0)):
            self.registry.add_setting(name, value)
        self.mirelo.run_in_desktop(self.program)
        old = self.wait_for_program()
        folder = self.default_save_folder_unix()

        observer = self.observe_series(folder)
        self.keyboard.key_down(HOTKEY)
        try:
            wait_for(lambda: len(list(folder.glob("mlo-*.png"))) >= 2, 30, 0.2,
                     "a series to be under way")
            setup = self.helper("run", str(self.setup_exe), "/S")
            # The program waits for the hotkey to be let go before it ends; its frame stops
            # answering once the setup has asked it to end.
            self.helper("unresponsive", FRAME_CLASS)()
        finally:
            self.keyboard.key_up(HOTKEY)
        self.assertEqual(setup(), "ended 0")
        self.assertNotIn(old, self.mirelo.pids())

        self.assert_whole_numbered_shots(folder, observer)

        # The program file was replaced, and the new program runs and takes shots.
        self.assertNotEqual(program.stat().st_mtime, PLANTED_TIME)
        self.assertEqual(program.read_bytes(), self.product_program())
        self.wait_for_program(other_than=(old,))
        self.take_a_shot()

    def test_silent_install_over_a_mirelo_that_does_not_end_in_time_stops_and_starts_it_again(self):
        # A portable Mirelo in a folder of the user's, under a name with a blank and Japanese:
        # it is started again from there, not from where setup installs.
        folder = self.session.profile_folder() + r"\Mirelo ポータブル"
        portable = folder + r"\mirelo.exe"
        self.addCleanup(shutil.rmtree, self.session.to_unix(folder), True)
        self.session.to_unix(folder).mkdir()
        self.session.to_unix(portable).write_bytes(self.product_program())
        for name, value in (("Continuous", 1), ("ShowBalloonOnStartup", 0)):
            self.registry.add_setting(name, value)
        self.mirelo.run_in_desktop(portable)
        old = self.wait_for_program()
        shots = self.default_save_folder_unix()

        # A series held for longer than setup waits: the program, asked to end, waits for the
        # hotkey to be let go, and setup gives up.
        observer = self.observe_series(shots)
        self.keyboard.key_down(HOTKEY)
        try:
            wait_for_files(shots, "mlo-*.png", 1, 15)
            setup = self.helper("run", str(self.setup_exe), "/S")
            self.helper("unresponsive", FRAME_CLASS)()
            self.assertEqual(setup(), STOPPED)
            self.assertIn(old, self.mirelo.pids(), "ended before the hotkey was let go")
        finally:
            self.keyboard.key_up(HOTKEY)

        # It ends with its files whole, and the same Mirelo runs again and takes shots.
        new = self.wait_for_program(other_than=(old,))
        self.assertNotIn(old, self.mirelo.pids())
        self.assertEqual(self.program_path(new), portable)
        self.assert_whole_numbered_shots(shots, observer)
        self.take_a_shot()
        # Nothing was installed.
        self.assertFalse(self.session.to_unix(self.install_dir).exists())
        self.assertFalse(self.registry.key_exists(UNINSTALL_KEY))
        self.assertIsNone(self.registry.value(RUN_KEY, "Mirelo"))

    def test_silent_install_and_uninstall_that_cannot_replace_or_remove_mirelo_start_it_again(self):
        self.install()
        program = self.session.to_unix(self.program)
        os.utime(program, (PLANTED_TIME, PLANTED_TIME))
        self.registry.add_setting("ShowBalloonOnStartup", 0)
        self.sign_in()
        running = [self.wait_for_program()]
        # Another program holds the program file, so that it can be neither replaced nor
        # deleted once Mirelo has ended.
        self.assertEqual(self.helper("hold", self.program)(), "held")

        # (the command, what must be left in place besides the program file)
        cases = (
            ((str(self.setup_exe), "/S"), ()),
            # In place (_?=), so that its exit code is the uninstallation's own.
            ((self.uninstaller, "/S", "_?=" + self.install_dir),
             (self.uninstaller, self.shortcut)),
        )
        for command, kept in cases:
            with self.subTest(command=command[0]):
                self.assertEqual(self.helper("run", *command)(), STOPPED)
                new = self.wait_for_program(other_than=running)
                self.assertEqual(self.mirelo.pids(), [new])
                running.append(new)
                self.assertEqual(self.program_path(new), self.program)
                self.assertEqual(program.stat().st_mtime, PLANTED_TIME, "the program was replaced")
                self.assertFalse((program.parent / "mirelo.exe.new").exists())
                for path in kept:
                    self.assertTrue(self.session.to_unix(path).exists(), path)
                self.assertTrue(self.registry.key_exists(UNINSTALL_KEY))
                self.assertTrue(self.registry.key_exists(SETTINGS_KEY))
                self.assertEqual(self.registry.value(RUN_KEY, "Mirelo"), f'"{self.program}"')
                self.take_a_shot()

    def test_silent_uninstall_ends_mirelo_and_removes_all_but_the_shots(self):
        sibling_key = COMPANY_KEY + r"\Other"
        # (the settings dialog is open, another program's key under the company key)
        for dialog_open, sibling in ((False, False), (True, True)):
            with self.subTest(dialog_open=dialog_open, sibling=sibling):
                self.remove_installation()
                self.registry.reset_program_key()
                if sibling:
                    self.registry.add(sibling_key, "Kept", 1)
                if dialog_open:
                    # The start-up balloon would cover the menu that opens the dialog.
                    self.registry.add_setting("ShowBalloonOnStartup", 0)
                self.install()
                self.sign_in()
                self.wait_for_program()
                self.take_a_shot()
                shots = self.shots()
                if dialog_open:
                    self.choose(self.open_menu(), SETTINGS)
                    wait_for_window(self.session, SETTINGS_TITLE)

                # As Windows runs it for a quiet uninstall: the entry's own command.
                command = self.registry.value(UNINSTALL_KEY, "QuietUninstallString")
                self.assertEqual(command, f'"{self.uninstaller}" /S')
                self.mirelo.run_in_desktop(self.uninstaller, "/S")
                self.assertTrue(self.mirelo.wait_until_ended(60), "Mirelo still runs")
                self.assert_uninstalled()

                self.assertFalse(self.registry.key_exists(APP_KEY))
                self.assertEqual(self.registry.key_exists(COMPANY_KEY), sibling)
                if sibling:
                    self.assertEqual(self.registry.value(sibling_key, "Kept"), 1)
                self.assertEqual(self.shots(), shots)

    # --- The pages ---------------------------------------------------------------------------

    def wizard_box(self, title, timeout=30):
        """The box of the wizard window. Its title gains a trailing blank after the first page,
        so titles are compared without it."""
        def found():
            boxes = [box for name, box in visible_windows(self.session).values()
                     if name.rstrip() == title]
            return boxes[0] if len(boxes) == 1 else None

        return wait_for(found, timeout, 0.2, f"the window {title!r}")

    def wizard_gone(self, title):
        wait_for(lambda: all(name.rstrip() != title for name, _ in
                             visible_windows(self.session).values()),
                 30, 0.3, f"the window {title!r} to close")

    def still_page(self, box, unlike=None, done=None):
        """The picture of the wizard once it holds still, differs from `unlike` and, when
        given, satisfies done(picture)."""
        last = [None]

        def shown():
            picture = self.screen.screenshot().crop(*box)
            before, last[0] = last[0], picture
            if before is None or before.data != picture.data:
                return None
            if unlike is not None and picture.data == unlike.data:
                return None
            return picture if done is None or done(picture) else None

        return wait_for(shown, 30, 0.3, "the next page")

    def press_default_button(self, box):
        """Enter: the page's default button (次へ, インストール, 完了, 閉じる)."""
        point_into(self.pointer, box)
        self.keyboard.key("Return")

    def assert_natural_japanese(self, page, texts):
        for line in texts:
            for what, pattern in UNNATURAL_JAPANESE:
                self.assertIsNone(pattern.search(line), f"{page}: {what} in {line!r}")

    def page_boxes(self, title):
        """(class, rectangle, its page's client rectangle, text) of every control of the
        wizard's page, as the test helper reads them (screen coordinates)."""
        boxes = []
        for line in window_report(self, "boxes", title):
            kind, rect, room, label = line.split("\t", 3)
            boxes.append((kind, tuple(map(int, rect.split())), tuple(map(int, room.split())),
                          label))
        return boxes

    def assert_page_whole(self, page, title, picture):
        """Every control of the page lies whole inside it, and no text of several lines is cut
        off at the bottom of its control. `picture` is of the whole screen."""
        for kind, rect, room, label in self.page_boxes(title):
            left, top, right, bottom = rect
            self.assertTrue(left >= room[0] and top >= room[1] and right <= room[2] and
                            bottom <= room[3],
                            f"{page}: {kind} {label[:20]!r} at {rect} sticks out of its page "
                            f"{room}")
            if kind == "Static" and "\\n" in label:
                self.assertFalse(last_line_cut(picture, rect),
                                 f"{page}: the text {label[:20]!r}… is cut off at the bottom")

    def go_through_the_pages(self, box, check):
        """From the welcome page to the installation: each page, once it holds still, gets the
        checks that every page gets (natural Japanese, its controls whole) and check(name,
        picture, texts); then its default button is pressed. Returns the pictures by page."""
        pages = {}
        previous = None
        for name in ("welcome", "components", "directory"):
            pages[name] = previous = self.still_page(box, unlike=previous)
            texts = window_texts(self, SETUP_TITLE)
            self.assert_natural_japanese(name, texts)
            self.assert_page_whole(name, SETUP_TITLE, self.screen.screenshot())
            check(name, previous, texts)
            self.press_default_button(box)
        return pages

    def test_pages_install_and_start_mirelo_at_the_finish_and_uninstall_it_again(self):
        self.mirelo.run_in_desktop(str(self.setup_exe))
        box = self.wizard_box(SETUP_TITLE)

        def check(name, picture, texts):
            keep_picture(picture, f"installer_{name}.png")
            if name == "welcome":
                # A first install has no Mirelo to end.
                self.assertFalse(any(RUNNING_NOTE in line for line in texts), texts)
            if name == "components":
                self.assert_guide_names_the_space_needed(texts)

        pages = self.go_through_the_pages(box, check)

        # The finish page shows the wizard's picture at its left, as the welcome page does.
        finish = self.still_page(box, unlike=pages["directory"],
                                 done=lambda p: wizard_picture(p) == wizard_picture(
                                     pages["welcome"]))
        keep_picture(finish, "installer_finish.png")
        texts = window_texts(self, SETUP_TITLE)
        self.assert_natural_japanese("finish", texts)
        self.assert_page_whole("finish", SETUP_TITLE, self.screen.screenshot())
        # What to press, and where the shots go.
        self.assertTrue(any("Ctrl + Shift + F12 を押すと、画面がユーザーフォルダーの\\n"
                            "「Mirelo画像」フォルダーに保存されます。" in line for line in texts),
                        texts)
        self.assert_installed(autostart=True)
        # Its option to start Mirelo is on.
        self.press_default_button(box)
        self.wizard_gone(SETUP_TITLE)
        self.wait_for_program()
        self.take_a_shot()

        # As "installed apps" runs it: the entry's uninstall string, then the pages.
        command = self.registry.value(UNINSTALL_KEY, "UninstallString")
        self.assertEqual(command, f'"{self.uninstaller}"')
        self.mirelo.run_in_desktop(self.uninstaller)
        box = self.wizard_box(UNINSTALL_TITLE)
        confirm = self.still_page(box)
        keep_picture(confirm, "uninstaller_confirm.png")
        self.assert_natural_japanese("uninstall", window_texts(self, UNINSTALL_TITLE))
        self.press_default_button(box)
        self.assertTrue(self.mirelo.wait_until_ended(60), "Mirelo still runs")
        self.assert_uninstalled()
        self.assertFalse(self.registry.key_exists(COMPANY_KEY))
        # The last page waits for its close button.
        done = self.still_page(box, unlike=confirm)
        keep_picture(done, "uninstaller_finish.png")
        self.assert_natural_japanese("uninstalled", window_texts(self, UNINSTALL_TITLE))
        self.press_default_button(box)
        self.wizard_gone(UNINSTALL_TITLE)

    def test_pages_of_an_update_over_a_running_mirelo_at_150_percent(self):
        """At 144 DPI every page holds its controls and texts whole (the components page's
        description box keeps its border); over a running Mirelo the welcome page says that it
        is ended first, and the finish page names the user's own hotkey and save folder."""
        self.registry.add(DESKTOP_KEY, "LogPixels", 144)
        self.addCleanup(self.session.wine, "reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f")
        folder = self.session.profile_folder() + r"\スクリーンショット置き場"
        for name, value in (("HotKeyName", "Ctrl + Alt + F9"), ("HotKeyModifier", 3),
                            ("HotKeyVKey", 0x78), ("SaveDirectory", folder),
                            ("ShowBalloonOnStartup", 0)):
            self.registry.add_setting(name, value)
        self.mirelo.start()
        self.mirelo.run_in_desktop(str(self.setup_exe))
        box = self.wizard_box(SETUP_TITLE)

        def check(name, picture, texts):
            if name == "welcome":
                self.assertTrue(any(RUNNING_NOTE in line for line in texts), texts)

        pages = self.go_through_the_pages(box, check)
        self.assertTrue(self.mirelo.wait_until_ended(60), "the running Mirelo was not ended")
        self.still_page(box, unlike=pages["directory"],
                        done=lambda p: wizard_picture(p) == wizard_picture(pages["welcome"]))
        texts = window_texts(self, SETUP_TITLE)
        self.assert_natural_japanese("finish", texts)
        self.assert_page_whole("finish", SETUP_TITLE, self.screen.screenshot())
        self.assertTrue(any(f"Ctrl + Alt + F9 を押すと、画面が\\n「{folder}」に保存されます。" in line
                            for line in texts), texts)

    def assert_guide_names_the_space_needed(self, texts):
        """The guide states the disk space that the setup asks for, as the page shows it."""
        shown = [m.group(1) for line in texts
                 for m in [re.search(r"必要なディスク領域: ([\d.]+ [KM]B)", line)] if m]
        self.assertEqual(len(shown), 1, texts)
        stated = re.findall(r"必要なディスク領域は ([\d.]+ [KM]B)", GUIDE.read_text("utf-8"))
        self.assertEqual(stated, shown, f"{GUIDE.name} and the setup's page")


if __name__ == "__main__":
    unittest.main()
