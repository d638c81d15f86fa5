"""The settings dialog, the hotkey input dialog and the save-folder dialog, driven with the
keyboard as a user would: what they show, what each control stores the moment it is used, the
new hotkey, the checked and stored save folder, and the end of the program with or without its
settings."""

import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.paths import helper_exe  # noqa: E402
from harness.registry import APP_KEY, COMPANY_KEY  # noqa: E402
from harness.testcase import MireloTestCase  # noqa: E402
from harness.waits import scaled, wait_for  # noqa: E402
from test_hotkey import BALLOON_GONE_SECONDS, HotKeyUser, balloon_region  # noqa: E402
from test_tray_menu import (  # noqa: E402
    CONTINUOUS, COPY_TO_CLIPBOARD, EXIT, HOTKEY_TITLE, MESSAGE_TITLE, OPEN_FOLDER, PRESET,
    RANGE_ITEMS, SAVE_FOLDER_TITLE, SETTINGS, SETTINGS_TITLE, MenuUser, around,
    copy_focused_text, keep_picture, paste_text, point_into, wait_for_setting, wait_for_window,
    wait_until_closed, window_texts)

# The settings dialog's tab stops in template order; the focus starts on the first.
TAB_STOPS = ("hotkey text", "change hotkey", "range hotkeys", "save folder", "change folder",
             "format", "beep", "clipboard", "saved notice", "interval", "no beep", "balloon",
             "delete", "exit", "close", "home page")
TEMPLATE_SIZE = (309, 308)  # of the settings dialog, in dialog units
# The radio buttons' places in the template (dialog units, left and top; 10 units high).
RADIO_PNG, RADIO_JPG = (64, 88), (108, 88)
STATUS_LABEL = (60, 28, 60 + 228, 28 + 24)  # left, top, right, bottom
# The saved-notice check box: its left and top, and its square's middle (dialog units).
SAVED_NOTICE_BOX = (12, 133)
BOX_MIDDLE = (5, 5)
HOTKEY_TEMPLATE_SIZE = (205, 104)  # of the hotkey input dialog
HOTKEY_OK_MIDDLE = (45, 83)  # the middle of its OK button
# Under Wine a dialog window is the client area with a three-pixel frame and a title bar.
CLIENT_OFFSET = (3, 22)
FRAME_WIDTH, FRAME_HEIGHT = 6, 25
DARK_SUM = 150

DEFAULT_HOTKEY = "ctrl+shift+F12"
# A save folder past MAX_PATH (260 characters).
LONG_FOLDER_CHARACTERS = 300
# A save folder typed as a relative text; no folder of the work tree is named so.
RELATIVE_FOLDER = "mirelo-relative-shots"
NEW_HOTKEY = "alt+shift+a"


class SettingsDialogUser(MenuUser):
    """Opens the settings dialog from the tray menu and moves the focus along its tab stops."""

    def open_settings(self):
        menu = self.open_menu()
        self.choose(menu, SETTINGS)
        self.settings_window, self.settings_box = wait_for_window(self.session, SETTINGS_TITLE)
        point_into(self.pointer, self.settings_box)
        self.focus = 0
        return self.settings_box

    def focus_on(self, stop):
        target = TAB_STOPS.index(stop)
        forward = (target - self.focus) % len(TAB_STOPS)
        backward = len(TAB_STOPS) - forward
        if forward and forward <= backward:
            self.keyboard.key(*["Tab"] * forward)
        elif forward:
            self.keyboard.key(*["shift+Tab"] * backward)
        self.focus = target

    def press_on(self, stop, key="space"):
        self.focus_on(stop)
        self.keyboard.key(key)

    def type_text(self, text):
        """Types any text, a leading minus sign included, into the window under the pointer."""
        self.session.run(["xdotool", "type", "--delay", "30", "--", text], check=True)

    def settings_picture(self):
        return self.screen.screenshot()

    def template_to_screen(self, x, y):
        """The screen point of a point of the settings template, in dialog units."""
        return self.template_point(self.settings_box, TEMPLATE_SIZE, (x, y))

    @staticmethod
    def template_point(box, template_size, point):
        """The screen point of a point of a dialog's template, in dialog units."""
        left, top, right, bottom = box
        scale_x = (right - left - FRAME_WIDTH) / template_size[0]
        scale_y = (bottom - top - FRAME_HEIGHT) / template_size[1]
        return (left + CLIENT_OFFSET[0] + round(point[0] * scale_x),
                top + CLIENT_OFFSET[1] + round(point[1] * scale_y))

    def dark_pixels(self, picture, left, top, right, bottom):
        return sum(1 for y in range(top, bottom) for x in range(left, right)
                   if sum(picture.pixel(x, y)) < DARK_SUM)

    def radio_is_checked(self, picture, place):
        """Judged from the dot of the radio button's circle, found from the template place."""
        x0, y0 = self.template_to_screen(*place)
        _, y1 = self.template_to_screen(place[0], place[1] + 10)
        # The circle is at the left end of the button; the dot is its only black.
        return self.dark_pixels(picture, x0 - 3, y0 - 3, x0 + 14, y1 + 3) >= 6

    def status_text_shows(self, picture):
        """Whether the registration failure label under the hotkey holds any text."""
        left, top = self.template_to_screen(*STATUS_LABEL[:2])
        right, bottom = self.template_to_screen(*STATUS_LABEL[2:])
        return self.dark_pixels(picture, left + 2, top + 2, right - 2, bottom - 2) >= 20


class FirstStartTest(HotKeyUser, SettingsDialogUser, MireloTestCase):
    """What a new user sees: the program started with nothing stored. The pictures of the menu
    and the settings dialog in the documentation are taken here."""

    def test_first_start_shows_the_notice_then_the_defaults_in_the_menu_and_the_settings(self):
        _, _, icon_top = self.start_with()
        # The notice that the program is in the tray covers the corner for a while.
        self.assertTrue(self.balloon_shown(icon_top, timeout=15), "no start-up notice")
        wait_for(lambda: not self.balloon_shown(icon_top, timeout=0.1), BALLOON_GONE_SECONDS, 1,
                 "the start-up notice to go")
        stored = self.registry.settings()

        menu = self.open_menu()
        keep_picture(menu.picture, "tray_menu.png", around(menu.box))
        self.assert_radio_on(menu, 0)
        self.assertFalse(menu.is_marked(CONTINUOUS))
        self.assertFalse(menu.is_marked(COPY_TO_CLIPBOARD))
        # No region is set yet, and the save folder is made with the first shot.
        self.assertFalse(menu.is_enabled(RANGE_ITEMS[PRESET]))
        self.assertFalse(menu.is_enabled(OPEN_FOLDER))

        self.choose(menu, SETTINGS)
        self.settings_window, self.settings_box = wait_for_window(self.session, SETTINGS_TITLE)
        point_into(self.pointer, self.settings_box)
        time.sleep(0.5)
        keep_picture(self.settings_picture(), "settings_dialog.png", self.settings_box)
        shown = window_texts(self, SETTINGS_TITLE)
        for line in ("Ctrl + Shift + F12", self.session.default_save_folder(),
                     "png\tchecked", "jpg\tunchecked",
                     "スクリーンショットを取ったとき音を鳴らす\tchecked",
                     "画像をクリップボードにもコピーする\tunchecked",
                     "保存したら通知を表示する\tunchecked", "30",
                     "連写のときは音を鳴らさない\tchecked", "起動時に通知メッセージを表示\tchecked",
                     "終了時レジストリから設定を削除\tunchecked"):
            self.assertIn(line, shown)
        # Neither the menu nor the dialog stored anything.
        self.assertEqual(self.registry.settings(), stored)


class SavedNoticeTest(HotKeyUser, SettingsDialogUser, MireloTestCase):
    """The notice after a shot: none by default; ticked in the settings dialog with the mouse,
    a balloon after each press. (What it says is read in the Windows tests: Wine draws the
    balloon in the desktop's explorer, whose text no test helper can read.)"""

    def press_for_a_shot(self, number):
        self.keyboard.key(DEFAULT_HOTKEY)
        return self.wait_for_shot(number)

    def test_no_notice_by_default_and_one_after_each_shot_once_ticked(self):
        _, _, icon_top = self.start_with(ShowBalloonOnStartup=0)
        self.press_for_a_shot(0)
        self.assertFalse(self.balloon_shown(icon_top, timeout=scaled(6)),
                         "a notice without the box ticked")

        self.open_settings()
        self.pointer.click(*self.template_to_screen(SAVED_NOTICE_BOX[0] + BOX_MIDDLE[0],
                                                   SAVED_NOTICE_BOX[1] + BOX_MIDDLE[1]))
        wait_for_setting(self.registry, "ShowBalloonOnSave", 1)
        time.sleep(0.5)
        keep_picture(self.settings_picture(), "settings_dialog_saved_notice.png",
                     self.settings_box)
        point_into(self.pointer, self.settings_box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.settings_window)
        self.mirelo.focus_desktop()

        self.press_for_a_shot(1)
        self.assertTrue(self.balloon_shown(icon_top, timeout=15), "no notice after the shot")
        left, top, right, bottom = balloon_region(icon_top)
        keep_picture(self.screen.screenshot(), "saved_notice.png",
                     (left + 200, top + 120, right, bottom + 40))


class DialogTest(SettingsDialogUser, MireloTestCase):
    def setUp(self):
        super().setUp()
        self.root = self.session.prefix / "drive_c" / "mirelo-e2e"
        shutil.rmtree(self.root, ignore_errors=True)
        self.root.mkdir(parents=True)
        self.addCleanup(shutil.rmtree, self.root, True)

    def shots(self):
        folder = self.default_save_folder_unix()
        return sorted(folder.glob("mlo-*.png")) if folder.is_dir() else []

    def assert_hotkey_takes_a_shot(self, combo):
        count = len(self.shots())
        self.keyboard.key(combo)
        wait_for(lambda: len(self.shots()) > count, 15, 0.2, f"a shot after {combo}")

    def assert_hotkey_takes_no_shot(self, combo):
        count = len(self.shots())
        self.keyboard.key(combo)
        time.sleep(scaled(3))
        self.assertEqual(len(self.shots()), count, f"{combo} still took a shot")

    # --- The settings dialog -------------------------------------------------------------

    def test_settings_dialog_shows_the_stored_values_and_stores_each_click(self):
        folder = "C:\\mirelo-e2e\\保存先"
        stored = {"HotKeyName": "Control + Alt + F9", "HotKeyModifier": 3, "HotKeyVKey": 0x78,
                  "SaveDirectory": folder, "SSFormat": 1, "BeepOnSuccess": 0,
                  "ContinuousInerval": 5, "NoBeepOnContinuous": 1, "ShowBalloonOnStartup": 0}
        self.start_program(**stored)
        self.open_settings()
        time.sleep(0.5)
        picture = self.settings_picture()
        # Opening it writes nothing, although it fills the interval box.
        self.assertEqual(self.registry.settings(), stored)

        self.assertEqual(copy_focused_text(self), "Control + Alt + F9")
        self.focus_on("save folder")
        self.assertEqual(copy_focused_text(self), folder)
        self.assertTrue(self.radio_is_checked(picture, RADIO_JPG))
        self.assertFalse(self.radio_is_checked(picture, RADIO_PNG))
        # The hotkey is registered: no failure text under it.
        self.assertFalse(self.status_text_shows(picture))

        # The format is stored on every click, also of the button already checked.
        self.focus_on("format")
        self.registry.add_setting("SSFormat", 7)
        self.keyboard.key("space")
        wait_for_setting(self.registry, "SSFormat", 1)
        self.keyboard.key("Left")
        wait_for_setting(self.registry, "SSFormat", 0)
        self.assertTrue(self.radio_is_checked(self.settings_picture(), RADIO_PNG))
        self.keyboard.key("Right")
        wait_for_setting(self.registry, "SSFormat", 1)

        # A check box shown as stored turns into the opposite when clicked, and is stored.
        for stop, name, shown in (("beep", "BeepOnSuccess", 0),
                                  ("clipboard", "CopyToClipboard", 0),
                                  ("saved notice", "ShowBalloonOnSave", 0),
                                  ("no beep", "NoBeepOnContinuous", 1),
                                  ("balloon", "ShowBalloonOnStartup", 0)):
            with self.subTest(check_box=name):
                self.press_on(stop)
                wait_for_setting(self.registry, name, 1 - shown)
                self.keyboard.key("space")
                wait_for_setting(self.registry, name, shown)

        # The interval shows as stored, out of range and unclamped: one more digit gives 50.
        self.focus_on("interval")
        self.assertEqual(copy_focused_text(self), "5")
        self.keyboard.key("End")
        self.keyboard.type_text("0")
        wait_for_setting(self.registry, "ContinuousInerval", 50)

        # The delete-at-exit box is a run-time flag only.
        before = self.registry.settings()
        self.press_on("delete")
        time.sleep(scaled(1))
        self.assertEqual(self.registry.settings(), before)

    def test_interval_box_stores_every_keystroke_clamped_and_keeps_the_text(self):
        self.start_program()
        self.open_settings()
        self.focus_on("interval")  # its text "30" is selected now
        # Each keystroke is one store: a different value planted before it must be replaced.
        for key, expected in (("BackSpace", 30), ("5", 30), ("0", 50), ("0", 500)):
            with self.subTest(key=key):
                self.registry.add_setting("ContinuousInerval", 777)
                if key == "BackSpace":
                    self.keyboard.key(key)
                else:
                    self.keyboard.type_text(key)
                wait_for_setting(self.registry, "ContinuousInerval", expected)
        self.assertEqual(copy_focused_text(self), "500")

        for text, expected in (("2000", 1000), ("-1", 30), ("abc", 30), ("  45", 45),
                               ("45ms", 45), ("１００", 100)):
            with self.subTest(text=text):
                self.registry.add_setting("ContinuousInerval", 777)
                if text.isascii():
                    self.keyboard.key("ctrl+a")
                    self.type_text(text)
                else:
                    # xdotool types a character outside the keymap by remapping a key for it,
                    # which Wine does not always follow: full-width digits come as a user's
                    # input method gives them, in one piece.
                    paste_text(self, text)
                wait_for_setting(self.registry, "ContinuousInerval", expected)
                self.assertEqual(copy_focused_text(self), text)

        # Enter in the box closes the dialog; what was typed is already stored.
        self.keyboard.key("Return")
        wait_until_closed(self.session, self.settings_window)
        self.assertEqual(self.registry.settings().get("ContinuousInerval"), 100)

    # --- The hotkey input dialog ---------------------------------------------------------

    def test_new_hotkey_is_stored_and_works_at_once_while_the_old_one_does_not(self):
        self.start_program()
        self.open_settings()
        self.press_on("change hotkey")
        wid, box = wait_for_window(self.session, HOTKEY_TITLE)
        point_into(self.pointer, box)
        # Alt before Shift: the name still lists Shift first.
        for key in ("Alt_L", "Shift_L", "a"):
            self.keyboard.key_down(key)
        for key in ("a", "Shift_L", "Alt_L"):
            self.keyboard.key_up(key)
        time.sleep(0.5)
        keep_picture(self.screen.screenshot(), "hotkey_input_dialog.png", box)
        self.keyboard.key("Return")
        wait_until_closed(self.session, wid)

        settings = self.registry.settings()
        self.assertEqual(settings.get("HotKeyModifier"), 5)  # MOD_SHIFT | MOD_ALT
        self.assertEqual(settings.get("HotKeyVKey"), ord("A"))
        # Wine names the keys after the X keymap.
        self.assertEqual(settings.get("HotKeyName"), "Shift + Alt + A")
        point_into(self.pointer, self.settings_box)
        self.focus = TAB_STOPS.index("change hotkey")  # given back to the button
        self.focus_on("hotkey text")
        self.assertEqual(copy_focused_text(self), "Shift + Alt + A")

        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.settings_window)
        self.assert_hotkey_takes_no_shot(DEFAULT_HOTKEY)
        self.assert_hotkey_takes_a_shot(NEW_HOTKEY)

    def test_ok_without_a_key_is_refused_and_cancel_keeps_the_old_hotkey(self):
        self.start_program()
        self.open_settings()
        self.press_on("change hotkey")
        wid, box = wait_for_window(self.session, HOTKEY_TITLE)
        point_into(self.pointer, box)
        self.keyboard.key("F9")  # pressed, then cancelled
        self.keyboard.key("Escape")
        wait_until_closed(self.session, wid)
        self.assertNotIn("HotKeyName", self.registry.settings())
        point_into(self.pointer, self.settings_box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.settings_window)
        # Registered again after the cancel.
        self.assert_hotkey_takes_a_shot(DEFAULT_HOTKEY)

        self.open_settings()
        self.press_on("change hotkey")
        wid, box = wait_for_window(self.session, HOTKEY_TITLE)
        point_into(self.pointer, box)
        # OK clicked with the mouse, which gives the button the focus.
        self.pointer.click(*self.template_point(box, HOTKEY_TEMPLATE_SIZE, HOTKEY_OK_MIDDLE))
        message, message_box = wait_for_window(self.session, MESSAGE_TITLE)
        keep_picture(self.screen.screenshot(), "hotkey_empty_message.png", message_box)
        self.keyboard.key("Return")
        wait_until_closed(self.session, message)
        # The dialog stays open for another try, with the key field ready for it: a key
        # pressed now is taken, and Enter closes the dialog with it.
        self.assertEqual(wait_for_window(self.session, HOTKEY_TITLE)[0], wid)
        self.keyboard.key("F9")
        self.keyboard.key("Return")
        wait_until_closed(self.session, wid)
        wait_for_setting(self.registry, "HotKeyName", "F9")
        self.assertEqual(self.registry.settings().get("HotKeyVKey"), 0x78)

        point_into(self.pointer, self.settings_box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.settings_window)
        self.assert_hotkey_takes_a_shot("F9")

    def test_settings_dialog_opens_by_itself_when_the_hotkey_is_taken(self):
        marker = Path(tempfile.mkdtemp(prefix="mirelo-helper-")) / "marker.txt"
        self.addCleanup(shutil.rmtree, marker.parent, True)
        self.mirelo.run_in_desktop(str(helper_exe()), "hotkey",
                                   self.session.to_windows(marker))
        wait_for(lambda: marker.exists() and marker.read_text().strip() == "registered",
                 30, message="the helper to take the hotkey")

        # Nothing but a first start: the dialog comes by itself, with the failure text.
        self.start_program(ShowBalloonOnStartup=None)
        self.settings_window, self.settings_box = wait_for_window(self.session, SETTINGS_TITLE,
                                                                  20)
        # On a busy machine the dialog may still be painting: the label is waited for.
        shown = [None]

        def painted():
            shown[0] = self.settings_picture()
            return self.status_text_shows(shown[0])

        self.assertTrue(wait_for(painted, 10, 0.2, "the failure text under the hotkey"))
        keep_picture(shown[0], "settings_dialog_hotkey_taken.png", self.settings_box)

    # --- The save-folder dialog ----------------------------------------------------------

    def open_save_folder_dialog(self):
        self.press_on("change folder")
        wid, box = wait_for_window(self.session, SAVE_FOLDER_TITLE)
        point_into(self.pointer, box)
        return wid, box

    def type_folder(self, text):
        self.keyboard.key("ctrl+a")
        if text:
            self.keyboard.type_text(text)
        else:
            self.keyboard.key("BackSpace")

    def test_save_folder_is_stored_only_after_it_was_created_and_written_to(self):
        (self.root / "blocker").write_text("a file, not a folder\n")
        self.start_program()
        self.open_settings()
        wid, box = self.open_save_folder_dialog()
        keep_picture(self.screen.screenshot(), "save_folder_dialog.png", box)
        self.assertEqual(copy_focused_text(self), self.session.default_save_folder())

        # Below a file no folder can be made: the message, the dialog stays, nothing stored.
        refused = "C:\\mirelo-e2e\\blocker\\shots"
        self.type_folder(refused)
        self.keyboard.key("Return")
        message, message_box = wait_for_window(self.session, MESSAGE_TITLE)
        keep_picture(self.screen.screenshot(), "save_folder_not_writable.png", message_box)
        self.keyboard.key("Return")
        wait_until_closed(self.session, message)
        self.assertEqual(wait_for_window(self.session, SAVE_FOLDER_TITLE)[0], wid)
        self.assertEqual(copy_focused_text(self), refused)
        self.assertNotIn("SaveDirectory", self.registry.settings())

        # A relative text is refused the same way, before anything is made where it points
        # (the program's current folder is the harness's, the work tree, C:'s is its root). The
        # name is one that no folder of the work tree has, since the clean-up removes it.
        made_by_relative = (Path.cwd() / RELATIVE_FOLDER,
                            self.session.prefix / "drive_c" / RELATIVE_FOLDER)
        for path in made_by_relative:
            self.addCleanup(shutil.rmtree, path, True)
        for relative in (RELATIVE_FOLDER, "C:" + RELATIVE_FOLDER, ""):
            with self.subTest(relative=relative):
                self.type_folder(relative)
                self.keyboard.key("Return")
                message, _ = wait_for_window(self.session, MESSAGE_TITLE)
                self.keyboard.key("Return")
                wait_until_closed(self.session, message)
                self.assertEqual(wait_for_window(self.session, SAVE_FOLDER_TITLE)[0], wid)
                self.assertNotIn("SaveDirectory", self.registry.settings())
                self.assertEqual([p for p in made_by_relative if p.exists()], [])

        # Cancel stores nothing and makes nothing.
        self.type_folder("C:\\mirelo-e2e\\never\\made")
        self.keyboard.key("Escape")
        wait_until_closed(self.session, wid)
        self.assertNotIn("SaveDirectory", self.registry.settings())
        self.assertFalse((self.root / "never").exists())

        # Several missing folders are made at once; the test file does not stay behind.
        point_into(self.pointer, self.settings_box)
        wid, box = self.open_save_folder_dialog()
        chosen = "C:\\mirelo-e2e\\new\\a\\b"
        self.type_folder(chosen)
        self.keyboard.key("Return")
        wait_until_closed(self.session, wid)
        wait_for_setting(self.registry, "SaveDirectory", chosen)
        made = self.root / "new" / "a" / "b"
        self.assertTrue(made.is_dir())
        self.assertEqual(list(made.iterdir()), [])
        point_into(self.pointer, self.settings_box)
        self.focus_on("save folder")
        self.assertEqual(copy_focused_text(self), chosen)

        # A folder longer than MAX_PATH is made under its whole name, and nothing beside it.
        wid, box = self.open_save_folder_dialog()
        long_folder = "C:\\mirelo-e2e\\long"
        while len(long_folder) < LONG_FOLDER_CHARACTERS:
            rest = LONG_FOLDER_CHARACTERS - len(long_folder) - 1
            long_folder += "\\" + ("深い階層-" + "y" * 60)[:rest]
        paste_text(self, long_folder)
        self.assertEqual(copy_focused_text(self), long_folder)
        self.keyboard.key("Return")
        wait_until_closed(self.session, wid)
        wait_for_setting(self.registry, "SaveDirectory", long_folder)
        made = self.session.to_unix(long_folder)
        self.assertEqual(list(made.iterdir()), [])
        top = self.root / "long"
        self.assertEqual(sorted(p for p in top.rglob("*") if p.is_dir()),
                         sorted(p for p in made.parents if top in p.parents) + [made])

    # --- Where the dialogs open ----------------------------------------------------------

    def test_settings_dialog_opens_centred_on_the_work_area_and_the_others_over_it(self):
        # Under Wine a program that starts before the taskbar has taken its place keeps the
        # whole screen as its work area, and the taskbar shows only once it holds an icon. So
        # another program's icon comes first, as on Windows, where the taskbar is always there,
        # and Mirelo starts once the work area leaves the taskbar out.
        self.assertEqual(self.helper("trayicon")(), "icon added")
        work = wait_for(self.work_area_beside_the_taskbar, 30, 0.5,
                        "a work area that leaves the taskbar out")
        self.start_program()
        box = self.open_settings()
        self.assert_centred(box, work)

        for opener, title in (("change hotkey", HOTKEY_TITLE),
                              ("change folder", SAVE_FOLDER_TITLE)):
            with self.subTest(dialog=title):
                point_into(self.pointer, self.settings_box)
                self.press_on(opener)
                wid, inner = wait_for_window(self.session, title)
                self.assert_centred(inner, box)
                point_into(self.pointer, inner)
                self.keyboard.key("Escape")
                wait_until_closed(self.session, wid)
                # The button that opened it has the focus again.
                self.focus = TAB_STOPS.index(opener)

    def work_area_beside_the_taskbar(self):
        """The work area, as a program started now sees it, once it and the taskbar do not
        overlap; None before."""
        words = self.helper("workarea")().split()
        work = tuple(map(int, words[1:5]))
        if words[6] == "none":
            return None
        bar = tuple(map(int, words[6:10]))
        overlap = work[0] < bar[2] and bar[0] < work[2] and work[1] < bar[3] and bar[1] < work[3]
        return None if overlap else work

    def assert_centred(self, box, on):
        """Box centred on the rectangle `on`, within the pixel that an odd difference leaves
        and one more."""
        for axis, (start, end) in enumerate(((0, 2), (1, 3))):
            centre, wanted = (box[start] + box[end]) / 2, (on[start] + on[end]) / 2
            self.assertLessEqual(abs(centre - wanted), 1.5, f"box {box} on {on}, axis {axis}")

    # --- The end of the program ----------------------------------------------------------

    def test_exit_ends_the_program_and_deletes_the_settings_only_when_asked(self):
        # (how the program is ended, delete box clicks, a sibling under the company key)
        cases = (("dialog", 0, False), ("dialog", 1, False), ("menu", 1, True),
                 ("menu", 2, False))
        for how, clicks, sibling in cases:
            with self.subTest(how=how, clicks=clicks, sibling=sibling):
                self.session.end_desktop_programs()
                self.registry.reset_program_key()
                sibling_key = COMPANY_KEY + "\\Other"
                if sibling:
                    self.registry.add(sibling_key, "Kept", 1)
                # The keys of the ranges go with the other settings, or stay with them.
                self.start_program(RangeHotKeyName1="Alt + F9", RangeHotKeyModifier1=1,
                                   RangeHotKeyVKey1=0x78)
                self.open_settings()
                for _ in range(clicks):
                    self.press_on("delete")
                    time.sleep(0.3)
                if how == "dialog":
                    self.press_on("exit")
                else:
                    self.press_on("close")
                    wait_until_closed(self.session, self.settings_window)
                    menu = self.open_menu()
                    self.choose(menu, EXIT)
                self.assertTrue(self.mirelo.wait_until_ended(), "the program did not end")

                deleted = clicks % 2 == 1
                self.assertEqual(self.registry.key_exists(APP_KEY), not deleted)
                # The company key goes with the program's key only when nothing else is in it.
                self.assertEqual(self.registry.key_exists(COMPANY_KEY),
                                 not deleted or sibling)
                if sibling:
                    self.assertEqual(self.registry.value(sibling_key, "Kept"), 1)
                if not deleted:
                    self.assertEqual(self.registry.settings().get("RangeHotKeyName1"), "Alt + F9")


if __name__ == "__main__":
    unittest.main()
