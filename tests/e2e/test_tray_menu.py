"""The tray menu: it opens on the release of a button over the icon, shows the state with radio
marks, check marks and grey items, and its commands change and store the settings at once.

Besides its tests this module holds what the dialog tests share with it: finding the open menu
and its items in a picture of the screen, finding top-level windows by their exact title and
reading what their controls show, reading the clipboard and keeping pictures for the
documentation.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.paths import artifacts_dir  # noqa: E402
from harness.registry import SETTINGS_KEY  # noqa: E402
from harness.session import SCREEN_HEIGHT, SCREEN_WIDTH  # noqa: E402
from harness.testcase import MireloTestCase  # noqa: E402
from harness.waits import WaitTimeout, scaled, wait_for  # noqa: E402
from harness.x_selection import read_selection  # noqa: E402

W, H = SCREEN_WIDTH, SCREEN_HEIGHT

MENU_ITEMS = (
    "デスクトップ全体",
    "マウスカーソル位置のモニター1台",
    "アクティブウィンドウ",
    "その都度範囲を指定",
    "設定された範囲",
    "範囲を設定する - 今",
    "範囲を設定する - 次にホットキーを押したとき",
    "連写モード",
    "画像をクリップボードにもコピーする",
    "画像セーブフォルダーを開く",
    "設定",
    "終了",
)
RANGE_ITEMS = MENU_ITEMS[:5]  # in the order of the range values 0 to 4
SET_NOW, NEXT_HOTKEY, CONTINUOUS, COPY_TO_CLIPBOARD, OPEN_FOLDER, SETTINGS, EXIT = MENU_ITEMS[5:]
# Items between the separators, top to bottom.
SECTION_SIZES = (5, 2, 2, 1, 2)
# Items that are always enabled and never marked: they tell where the text column begins.
REFERENCE_ITEMS = (SET_NOW, SETTINGS)

ASK_EACH_TIME = 3
PRESET = 4
ON_SCREEN_REGION = (100, 100, 400, 300)
OFF_SCREEN_REGION = (5000, 5000, 5200, 5100)

# Wine draws enabled menu text in black and grey text in a mid grey; a glyph of enabled text
# has pixels darker than this sum of red, green and blue, grey text has none.
DARK_SUM = 150
# The shortest line that can be a border or separator of the menu; its shortest item is wider.
MIN_LINE_LENGTH = 150
# How far to the left of the cursor and above it the menu may reach.
MENU_SEARCH_WIDTH = 700
MENU_SEARCH_HEIGHT = 650

SETTINGS_TITLE = "Mirelo\u3000設定"
HOTKEY_TITLE = "ホットキー"
SAVE_FOLDER_TITLE = "Mirelo\u3000セーブフォルダの指定"
# Message boxes; the hidden main frame has the same title but is never visible.
MESSAGE_TITLE = "Mirelo"


# --- Pictures kept for the documentation -----------------------------------------------------


def picture_dir():
    """Where the pictures of the dialogs and the menu go: MIRELO_SCREENSHOT_DIR (docs/screenshots
    to refresh the documentation), else the artifacts folder of the build."""
    folder = Path(os.environ.get("MIRELO_SCREENSHOT_DIR",
                                 artifacts_dir() / "screenshots"))
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def keep_picture(image, name, box=None):
    if box is not None:
        left, top, right, bottom = box
        image = image.crop(max(0, left), max(0, top), min(W, right), min(H, bottom))
    image.save_png(picture_dir() / name)


def around(box, margin=4):
    """The box with a margin round it, for a picture of a menu or a message."""
    left, top, right, bottom = box
    return (left - margin, top - margin, right + margin, bottom + margin)


# --- Windows, keys and the clipboard ----------------------------------------------------------


def visible_windows(session):
    """{X window id: (title, (left, top, right, bottom))} of the visible top-level windows.

    The box is the window's whole frame, in screen pixels. It comes from xwininfo: for windows
    inside the virtual desktop, `xdotool getwindowgeometry` reports twice their position.
    """
    found = {}
    ids = session.run(["xdotool", "search", "--onlyvisible", "--name", "."]).stdout.split()
    for wid in ids:
        wid = wid.decode()
        name = session.run(["xdotool", "getwindowname", wid])
        info = session.run(["xwininfo", "-id", wid])
        if name.returncode != 0 or info.returncode != 0:
            continue  # gone meanwhile
        values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)$",
                                 info.stdout.decode(errors="replace"), re.MULTILINE))
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        found[wid] = (name.stdout.decode().rstrip("\n"),
                      (x, y, x + int(values["Width"]), y + int(values["Height"])))
    return found


def windows_titled(session, title):
    return {wid: box for wid, (name, box) in visible_windows(session).items() if name == title}


def wait_for_window(session, title, timeout=10):
    """(window id, box) of the one visible window with exactly this title."""
    def found():
        hits = windows_titled(session, title)
        return next(iter(hits.items())) if len(hits) == 1 else None

    return wait_for(found, timeout, 0.2, f"the window {title!r}")


def window_report(test, mode, title):
    """The lines that the test helper's `mode` (texts, boxes) reports of the controls of the
    visible window with this title."""
    report = test.helper(mode, title)

    def complete():
        text = report()
        return text if text == "none" or text.split("\n")[-1] == "end" else None

    text = wait_for(complete, 60, 0.3, f"the {mode} of {title!r}")
    test.assertNotEqual(text, "none", f"no window {title!r}")
    return text.split("\n")[:-1]


def window_texts(test, title):
    """What the controls of the visible window with this title show, as the test helper reads
    them: one line per control, its text and, for check boxes and radio buttons, a tab and
    "checked" or "unchecked". Line breaks inside a text read as \\n."""
    return window_report(test, "texts", title)


def wait_until_closed(session, wid, timeout=10):
    wait_for(lambda: wid not in visible_windows(session), timeout, 0.2,
             f"window {wid} to close")


def clipboard(session):
    text = read_selection(session)
    return text.decode() if text is not None else None


CLIPBOARD_SENTINEL = "\u2400 nothing copied \u2400"
COPY_ATTEMPTS = 3


def paste_text(test, text):
    """Puts the text into the focused edit control in place of what it holds, by way of the
    clipboard: far quicker than typing, and any text at all. Checked by copying it back, which
    also takes the clipboard from the xclip that offered the text, so that it ends."""
    for attempt in range(COPY_ATTEMPTS):
        owner = test.session.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                   stdin=subprocess.PIPE)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        try:
            wait_for(lambda: clipboard(test.session) == text, 5, 0.1,
                     "the clipboard to hold the text")
            test.keyboard.key("ctrl+a")
            test.keyboard.key("ctrl+v")
            if copy_focused_text(test) == text or attempt == COPY_ATTEMPTS - 1:
                return
        finally:
            if owner.poll() is None:
                owner.kill()
            owner.wait()


def copy_focused_text(test):
    """The whole text of the focused edit control, by way of the clipboard. The clipboard first
    holds a sentinel, so that an old copy of the same text cannot pass for this one."""
    def copied():
        text = clipboard(test.session)
        return text if text != CLIPBOARD_SENTINEL else None

    # Now and then Wine does not hand a copy over to X; the sentinel is put back and the copy
    # made again before the test gives up.
    for attempt in range(COPY_ATTEMPTS):
        owner = test.session.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                   stdin=subprocess.PIPE)
        owner.stdin.write(CLIPBOARD_SENTINEL.encode())
        owner.stdin.close()
        try:
            wait_for(lambda: clipboard(test.session) == CLIPBOARD_SENTINEL, 5, 0.1,
                     "the clipboard to hold the sentinel")
            test.keyboard.key("ctrl+a")
            test.keyboard.key("ctrl+c")
            try:
                return wait_for(copied, 5, 0.1, "the copied text")
            except WaitTimeout:
                if attempt == COPY_ATTEMPTS - 1:
                    raise
        finally:
            # xclip ends by itself once the program owns the clipboard; not when nothing came.
            if owner.poll() is None:
                owner.kill()
            owner.wait()


def point_into(pointer, box):
    """Puts the pointer on a window, so that the keys reach it."""
    left, top, right, bottom = box
    pointer.move((left + right) // 2, top + 10)
    time.sleep(0.2)


def wait_for_setting(registry, name, value, timeout=10):
    wait_for(lambda: (registry.settings() or {}).get(name) == value, timeout, 0.2,
             f"{name} to be stored as {value!r}")


# --- The open menu in a picture ---------------------------------------------------------------


class MenuPicture:
    """The open tray menu found in a picture: its box, the band of each item and what each
    item shows."""

    def __init__(self, picture, box, separators, background):
        self.picture = picture
        self.box = box
        self.separators = separators
        self.background = background
        # Between two neighbouring lines lie the items of a section and one separator; two such
        # gaps of sections of different sizes give the height of an item and of a separator.
        gaps = [(SECTION_SIZES[i + 1], separators[i + 1] - separators[i])
                for i in range(len(separators) - 1)]
        (size_a, gap_a), (size_b, gap_b) = next(
            (a, b) for a in gaps for b in gaps if a[0] > b[0])
        self.item_height = (gap_a - gap_b) / (size_a - size_b)
        self.separator_height = gap_a - size_a * self.item_height
        h, half = self.item_height, self.separator_height / 2
        bands = []
        start = separators[0] - half - SECTION_SIZES[0] * h
        bands += [(start + i * h, start + (i + 1) * h) for i in range(SECTION_SIZES[0])]
        for line, size in zip(separators, SECTION_SIZES[1:]):
            start = line + half
            bands += [(start + i * h, start + (i + 1) * h) for i in range(size)]
        self.bands = {item: (round(top), round(bottom))
                      for item, (top, bottom) in zip(MENU_ITEMS, bands)}
        self.text_left = min(self._leftmost_ink(item) for item in REFERENCE_ITEMS)

    def _rows(self, item):
        top, bottom = self.bands[item]
        return range(top + 2, bottom - 2)

    def _leftmost_ink(self, item):
        left, _, right, _ = self.box
        xs = [x for y in self._rows(item) for x in range(left + 1, right - 1)
              if self.picture.pixel(x, y) != self.background]
        if not xs:
            raise AssertionError(f"no text found in the menu item {item!r}")
        return min(xs)

    def centre(self, item):
        top, bottom = self.bands[item]
        return self.text_left + 20, (top + bottom) // 2

    def rest_point(self):
        """A point on the first separator: over the menu, but over no item."""
        return self.text_left + 20, self.separators[0]

    def is_enabled(self, item):
        # The first glyphs are enough; some thin kana have no dark pixel of their own.
        darkest = min(sum(self.picture.pixel(x, y)) for y in self._rows(item)
                      for x in range(self.text_left, self.text_left + 60))
        return darkest < DARK_SUM

    def is_marked(self, item):
        """A radio bullet or a check mark in the column left of the text."""
        left = self.box[0] + 2
        marks = sum(1 for y in self._rows(item) for x in range(left, self.text_left - 2)
                    if self.picture.pixel(x, y) != self.background)
        return marks >= 4

    def marked_items(self):
        return [item for item in MENU_ITEMS if self.is_marked(item)]


def find_menu(before, after, cursor):
    """The menu that opened between the two pictures with its bottom-right corner at the
    cursor, or None while it is not (wholly) there. Its border and separators are the only
    long one-coloured lines of changed pixels; its background is their most common colour."""
    cx, cy = cursor
    x0, x1 = max(0, cx - MENU_SEARCH_WIDTH), min(W, cx + 1)
    y0, y1 = max(0, cy - MENU_SEARCH_HEIGHT), min(H, cy + 1)
    colours = Counter()
    runs = []  # (y, colour, first x, last x) of long runs
    for y in range(y0, y1):
        a = after.data[(y * W + x0) * 3:(y * W + x1) * 3]
        b = before.data[(y * W + x0) * 3:(y * W + x1) * 3]
        if a == b:
            continue
        start, colour = 0, None
        for i in range(0, len(a) + 3, 3):
            pixel = a[i:i + 3] if i < len(a) and a[i:i + 3] != b[i:i + 3] else None
            if pixel is not None:
                colours[pixel] += 1
            if pixel != colour:
                if colour is not None and (i - start) // 3 >= MIN_LINE_LENGTH:
                    runs.append((y, colour, x0 + start // 3, x0 + i // 3 - 1))
                start, colour = i, pixel
    if not colours:
        return None
    background = colours.most_common(1)[0][0]
    lines = [r for r in runs if r[1] != background]
    groups = []
    for y, colour, first, last in lines:
        if groups and groups[-1]["bottom"] == y - 1 and groups[-1]["colour"] == colour:
            groups[-1]["bottom"] = y
            groups[-1]["first"] = min(groups[-1]["first"], first)
            groups[-1]["last"] = max(groups[-1]["last"], last)
        else:
            groups.append({"top": y, "bottom": y, "colour": colour, "first": first,
                           "last": last})
    # Lines, not bands: a highlighted item would be a band as high as an item.
    groups = [g for g in groups if g["bottom"] - g["top"] <= 2]
    if not groups:
        return None
    top = groups[0]
    left, right = top["first"], top["last"] + 1
    # Separators and the bottom border start where the top border does.
    frame = [g for g in groups if abs(g["first"] - left) <= 8]
    if len(frame) != 6:
        return None
    separators = [(g["top"] + g["bottom"]) // 2 for g in frame[1:5]]
    box = (left, top["top"], right, frame[5]["bottom"] + 1)
    return MenuPicture(after, box, separators, tuple(background))


class MenuUser:
    """Opens the tray menu as a user does and chooses its items; mixed into test cases."""

    def open_menu(self, button=1):
        """Clicks the tray icon and returns the MenuPicture of the menu once it is still."""
        cx, cy = self.screen.tray_icon_centre()
        # Away from the icon first, so that no tooltip of it is in the picture before.
        self.pointer.move(cx - MENU_SEARCH_WIDTH - 20, cy - 100)
        time.sleep(0.3)
        before = self.screen.screenshot()
        self.pointer.click(cx, cy, button=button)
        return self._wait_for_menu(before, (cx, cy))

    def _wait_for_menu(self, before, cursor):
        # The program puts the menu where the pointer is when it handles the click, which on a
        # busy machine can be a while after it: the pointer stays on the icon until the menu
        # shows. Then it leaves the icon and the menu: no tooltip, no highlighted item.
        wait_for(lambda: find_menu(before, self.screen.screenshot(), cursor), 10, 0.2,
                 "the tray menu to open")
        self.pointer.move(cursor[0] - MENU_SEARCH_WIDTH - 20, cursor[1] - 100)
        last = [None]

        def still():
            menu = find_menu(before, self.screen.screenshot(), cursor)
            previous, last[0] = last[0], menu
            if menu is not None and previous is not None and menu.box == previous.box and \
                    menu.separators == previous.separators:
                return menu
            return None

        menu = wait_for(still, 10, 0.2, "the tray menu")
        self.pointer.move(*menu.rest_point())
        time.sleep(0.2)
        return menu

    def choose(self, menu, item):
        """Clicks an item: move, a short pause, click."""
        self.pointer.click(*menu.centre(item))

    def close_menu(self, menu):
        self.pointer.move(*menu.rest_point())
        time.sleep(0.2)
        self.keyboard.key("Escape")
        wait_for(lambda: find_menu_gone(self.screen, menu), 5, 0.2, "the menu to close")

    def assert_radio_on(self, menu, range_value):
        marked = [item for item in RANGE_ITEMS if menu.is_marked(item)]
        self.assertEqual(marked, [RANGE_ITEMS[range_value]])

    def start_program(self, **settings):
        """Stores the given settings, starts Mirelo and waits for its tray icon. The start-up
        balloon is off unless asked for, so that it does not cover the menu; a setting given as
        None is not stored, so that start_program(ShowBalloonOnStartup=None) is a first start."""
        settings.setdefault("ShowBalloonOnStartup", 0)
        for name, value in settings.items():
            if value is None:
                continue
            if name == "SSRect":
                for part, number in zip(("Left", "Top", "Right", "Bottom"), value):
                    self.registry.add_setting("SSRect" + part, number)
            else:
                self.registry.add_setting(name, value)
        self.mirelo.start()
        self.screen.wait_for_tray_icon()


def find_menu_gone(screen, menu):
    picture = screen.screenshot()
    left, top, right, bottom = menu.box
    # The menu's top border was one line of its frame colour; it is gone with the menu.
    return any(picture.pixel(x, top) != menu.picture.pixel(x, top)
               for x in range(left, right, 7))


# --- Tests ------------------------------------------------------------------------------------


class TrayMenuTest(MenuUser, MireloTestCase):
    def test_menu_opens_on_the_release_of_either_button_only(self):
        self.start_program()
        cx, cy = self.screen.tray_icon_centre()
        for button in (1, 3):
            with self.subTest(button=button):
                self.pointer.move(cx - MENU_SEARCH_WIDTH - 20, cy - 100)
                time.sleep(0.3)
                before = self.screen.screenshot()
                self.pointer.move(cx, cy)
                time.sleep(0.2)
                self.pointer.mouse_down(button)
                time.sleep(scaled(1.0))
                self.assertIsNone(find_menu(before, self.screen.screenshot(), (cx, cy)),
                                  "the menu opened on the press")
                self.pointer.mouse_up(button)
                menu = self._wait_for_menu(before, (cx, cy))
                self.close_menu(menu)

    def test_each_range_command_stores_its_range_and_moves_the_radio_mark(self):
        self.start_program(SSRect=ON_SCREEN_REGION)
        current = 0
        # Each choice differs from the one before, so every store is a change.
        for chosen in (PRESET, 1, 2, ASK_EACH_TIME, 0):
            with self.subTest(range=chosen):
                menu = self.open_menu()
                self.assertTrue(all(menu.is_enabled(item) for item in RANGE_ITEMS))
                self.assert_radio_on(menu, current)
                self.choose(menu, RANGE_ITEMS[chosen])
                wait_for_setting(self.registry, "ScreenShotRange", chosen)
                current = chosen
        menu = self.open_menu()
        self.assert_radio_on(menu, 0)
        self.close_menu(menu)

    def test_preset_item_is_grey_without_a_region_on_screen(self):
        for region in (None, OFF_SCREEN_REGION):
            with self.subTest(region=region):
                self.session.end_desktop_programs()
                self.registry.reset_program_key()
                self.start_program(**({"SSRect": region} if region else {}))
                menu = self.open_menu()
                self.assertFalse(menu.is_enabled(RANGE_ITEMS[PRESET]))
                self.assertTrue(menu.is_enabled(RANGE_ITEMS[0]))
                # A grey item does nothing when clicked, and the menu stays open.
                self.choose(menu, RANGE_ITEMS[PRESET])
                time.sleep(scaled(1.0))
                self.assertNotIn("ScreenShotRange", self.registry.settings() or {})
                self.close_menu(menu)

    def test_continuous_is_grey_and_unchecked_while_each_shot_asks_for_its_region(self):
        self.start_program(ScreenShotRange=ASK_EACH_TIME, Continuous=1)
        menu = self.open_menu()
        keep_picture(menu.picture, "tray_menu_ask_each_time.png", around(menu.box))
        self.assertFalse(menu.is_enabled(CONTINUOUS))
        self.assertFalse(menu.is_marked(CONTINUOUS))
        self.assertTrue(menu.is_enabled(NEXT_HOTKEY))
        self.assert_radio_on(menu, ASK_EACH_TIME)

        # The setting kept its value: another range shows it checked again.
        self.choose(menu, RANGE_ITEMS[0])
        wait_for_setting(self.registry, "ScreenShotRange", 0)
        menu = self.open_menu()
        self.assertTrue(menu.is_enabled(CONTINUOUS))
        self.assertTrue(menu.is_marked(CONTINUOUS))
        self.assertEqual(self.registry.settings().get("Continuous"), 1)

        # The item switches the mode and stores it each time.
        for expected in (0, 1):
            self.choose(menu, CONTINUOUS)
            wait_for_setting(self.registry, "Continuous", expected)
            menu = self.open_menu()
            self.assertEqual(menu.is_marked(CONTINUOUS), expected == 1)
        self.close_menu(menu)

    def test_next_hotkey_request_is_kept_by_the_preset_range_and_dropped_by_another(self):
        self.start_program(SSRect=ON_SCREEN_REGION)
        menu = self.open_menu()
        self.assertFalse(menu.is_marked(NEXT_HOTKEY))
        self.choose(menu, NEXT_HOTKEY)
        menu = self.open_menu()
        self.assertTrue(menu.is_marked(NEXT_HOTKEY))
        # A run-time request only, never stored.
        self.assertNotIn("SetRangeOnNextHotKey", self.registry.settings())

        self.choose(menu, RANGE_ITEMS[PRESET])
        wait_for_setting(self.registry, "ScreenShotRange", PRESET)
        menu = self.open_menu()
        self.assertTrue(menu.is_marked(NEXT_HOTKEY))
        self.assert_radio_on(menu, PRESET)

        self.choose(menu, RANGE_ITEMS[0])
        wait_for_setting(self.registry, "ScreenShotRange", 0)
        menu = self.open_menu()
        self.assertFalse(menu.is_marked(NEXT_HOTKEY))
        self.close_menu(menu)

    def test_open_save_folder_is_grey_until_the_folder_exists_and_opens_only_a_folder(self):
        # A folder whose name would make the shell run it, were it a program.
        root = self.session.prefix / "drive_c" / "mirelo-e2e"
        shutil.rmtree(root, ignore_errors=True)
        self.addCleanup(shutil.rmtree, root, True)
        folder = root / "tool.exe"
        self.start_program(SaveDirectory=self.session.to_windows(folder))

        menu = self.open_menu()
        self.assertFalse(menu.is_enabled(OPEN_FOLDER))
        self.close_menu(menu)

        folder.mkdir(parents=True)
        menu = self.open_menu()
        self.assertTrue(menu.is_enabled(OPEN_FOLDER))
        self.choose(menu, OPEN_FOLDER)
        wid, box = wait_for_window(self.session, "tool.exe", 20)
        point_into(self.pointer, box)
        self.keyboard.key("alt+F4")
        wait_until_closed(self.session, wid, 20)

        # The folder becomes a program while the menu is open: the click must not run it.
        menu = self.open_menu()
        self.assertTrue(menu.is_enabled(OPEN_FOLDER))
        folder.rmdir()
        shutil.copy(self.session.prefix / "drive_c" / "windows" / "system32" / "notepad.exe",
                    folder)
        self.choose(menu, OPEN_FOLDER)
        time.sleep(scaled(5))
        self.assertEqual(self.session.windows_processes("tool.exe"), [])
        titles = [name for name, _ in visible_windows(self.session).values()]
        self.assertFalse([t for t in titles if "Notepad" in t or t == "tool.exe"], titles)

    def test_open_save_folder_is_grey_for_a_relative_folder(self):
        # "." is a folder wherever the program runs, but no shot is ever saved there.
        self.start_program(SaveDirectory=".")
        menu = self.open_menu()
        self.assertFalse(menu.is_enabled(OPEN_FOLDER))
        self.close_menu(menu)

    def test_settings_opens_the_dialog_and_exit_ends_the_program(self):
        self.start_program()
        menu = self.open_menu()
        self.choose(menu, SETTINGS)
        wid, box = wait_for_window(self.session, SETTINGS_TITLE)
        point_into(self.pointer, box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, wid)
        self.assertTrue(self.mirelo.is_running())

        menu = self.open_menu()
        self.choose(menu, EXIT)
        self.assertTrue(self.mirelo.wait_until_ended(), "the program did not end")
        # A plain exit keeps the settings.
        self.assertTrue(self.registry.key_exists(SETTINGS_KEY))


if __name__ == "__main__":
    unittest.main()
