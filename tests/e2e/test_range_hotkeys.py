"""The keys of the ranges end to end: a key stored for a range takes a shot of that range while
the menu holds another and the main hotkey goes on taking the menu's range; the key of the
range asked for each time opens the overlay; the dialog opened from the settings dialog sets a
key that then shoots and removes it again; a key that another program holds shows the error and
opens that dialog by itself. The pictures of the dialog and of the menu with a key beside its
item in the documentation are taken here."""

import time
import unittest

from harness.screen import Image
from harness.testcase import MireloTestCase
from harness.waits import wait_for
from test_dialogs import SettingsDialogUser
from test_hotkey import HotKeyUser, shot_files
from test_preset_region import wait_for_overlay
from test_tray_menu import (RANGE_ITEMS, around, keep_picture, point_into, wait_for_setting,
                            wait_for_window, wait_until_closed, window_texts)

DESKTOP, CURSOR_MONITOR, ACTIVE_WINDOW, ASK_EACH_TIME, PRESET = 0, 1, 2, 3, 4
MOD_ALT = 1
VK_F10, VK_F11, VK_F12 = 121, 122, 123
MAIN_HOTKEY = "ctrl+shift+F12"
MAGENTA = (255, 0, 255)

RANGE_TITLE = "Mirelo\u3000範囲ごとのホットキー"
HOTKEY_TITLE = "ホットキー"
RANGE_TEMPLATE_SIZE = (308, 202)  # of the range hotkeys dialog, in dialog units
# The middles of the settings dialog's button and of the range dialog's buttons in row 0; each
# row lies ROW_STEP units below the one before.
RANGE_BUTTON_MIDDLE = (212 + 44, 12 + 7)
CHANGE_MIDDLE = (236 + 14, 34 + 7)
CLEAR_MIDDLE = (268 + 14, 34 + 7)
STATUS_LABEL = (12, 136, 12 + 284, 136 + 32)
ROW_STEP = 20
# Wine draws enabled menu text in black; a key beside an item is as dark.
DARK_SUM = 150


def range_key(range_value, name, modifiers, key):
    return {f"RangeHotKeyName{range_value}": name, f"RangeHotKeyModifier{range_value}": modifiers,
            f"RangeHotKeyVKey{range_value}": key}


def row(point, range_value):
    return point[0], point[1] + ROW_STEP * range_value


class RangeHotKeyTest(HotKeyUser, SettingsDialogUser, MireloTestCase):
    def start_program(self, **settings):
        super().start_program(**settings)
        # The icon is added before the keys are registered and refreshed after.
        return self.screen.wait_for_tray_icon(names=("tray_normal",))

    @staticmethod
    def ink_beside(menu, item):
        """Dark pixels of `item` right of where the longest text of the range items ends: a key
        shown beside the item, in the column that the menu gives such keys after its longest
        text."""
        def dark(item, left):
            top, bottom = menu.bands[item]
            return [x for y in range(top + 2, bottom - 2) for x in range(left, menu.box[2] - 2)
                    if sum(menu.picture.pixel(x, y)) < DARK_SUM]

        longest = max(dark(RANGE_ITEMS[CURSOR_MONITOR], menu.text_left))
        return len(dark(item, longest + 10))

    def open_range_dialog(self):
        self.open_settings()
        self.pointer.click(*self.template_to_screen(*RANGE_BUTTON_MIDDLE))
        self.range_window, self.range_box = wait_for_window(self.session, RANGE_TITLE)
        point_into(self.pointer, self.range_box)

    def range_dialog_point(self, point):
        return self.template_point(self.range_box, RANGE_TEMPLATE_SIZE, point)

    def close_dialogs(self):
        point_into(self.pointer, self.range_box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.range_window)
        point_into(self.pointer, self.settings_box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.settings_window)
        self.mirelo.focus_desktop()

    def test_preset_key_saves_the_preset_and_the_main_hotkey_still_the_desktop(self):
        preset = (100, 120, 400, 300)
        self.start_program(ScreenShotRange=DESKTOP, SSRect=preset,
                           **range_key(PRESET, "Alt + F11", MOD_ALT, VK_F11))
        menu = self.open_menu()
        keep_picture(menu.picture, "tray_menu_range_hotkey.png", around(menu.box))
        self.assert_radio_on(menu, DESKTOP)
        self.assertGreater(self.ink_beside(menu, RANGE_ITEMS[PRESET]), 20,
                           "no key beside the preset's item")
        for range_value in (DESKTOP, CURSOR_MONITOR, ACTIVE_WINDOW, ASK_EACH_TIME):
            self.assertEqual(self.ink_beside(menu, RANGE_ITEMS[range_value]), 0,
                             f"a key beside the item of range {range_value}")
        self.close_menu(menu)
        self.mirelo.focus_desktop()

        before = self.screen.screenshot()
        self.keyboard.key("alt+F11")
        image = Image.load(self.wait_for_shot(0))
        self.assertEqual(image.data, before.crop(*preset).data, "not the preset region")
        # The main hotkey still takes the range the menu holds, the whole desktop.
        self.press_and_compare_with_screen(1)
        self.assertEqual(sorted(shot_files(self.folder)), [0, 1])
        self.assertEqual(self.registry.settings().get("ScreenShotRange"), DESKTOP)

    def test_key_of_the_range_asked_for_each_time_opens_the_overlay(self):
        self.start_program(ScreenShotRange=DESKTOP,
                           **range_key(ASK_EACH_TIME, "Alt + F10", MOD_ALT, VK_F10))
        self.mirelo.focus_desktop()
        before = self.screen.screenshot()
        self.keyboard.key("alt+F10")
        wait_for_overlay(self.screen, before)
        self.assertEqual(shot_files(self.folder), {}, "the press took a shot")

        self.pointer.drag((520, 380), (220, 160))
        time.sleep(0.3)
        self.keyboard.key_under_pointer("Return")
        image = Image.load(self.wait_for_shot(0))
        self.assertEqual((image.width, image.height), (300, 220))
        self.assertEqual(image.data, before.crop(220, 160, 520, 380).data)
        self.assertEqual(self.registry.settings().get("ScreenShotRange"), DESKTOP)

    def test_dialog_from_the_settings_sets_a_key_that_shoots_and_removes_it(self):
        self.start_program()
        self.open_range_dialog()
        shown = window_texts(self, RANGE_TITLE)
        for name in RANGE_ITEMS:
            self.assertIn(name, shown)
        self.assertEqual(shown.count("なし"), len(RANGE_ITEMS))

        self.pointer.click(*self.range_dialog_point(row(CHANGE_MIDDLE, ACTIVE_WINDOW)))
        wid, box = wait_for_window(self.session, HOTKEY_TITLE)
        point_into(self.pointer, box)
        for key in ("Alt_L", "F12"):
            self.keyboard.key_down(key)
        for key in ("F12", "Alt_L"):
            self.keyboard.key_up(key)
        time.sleep(0.5)
        self.keyboard.key("Return")
        wait_until_closed(self.session, wid)
        wait_for_setting(self.registry, "RangeHotKeyName2", "Alt + F12")
        settings = self.registry.settings()
        self.assertEqual(settings.get("RangeHotKeyModifier2"), MOD_ALT)
        self.assertEqual(settings.get("RangeHotKeyVKey2"), VK_F12)
        shown = window_texts(self, RANGE_TITLE)
        self.assertIn("Alt + F12", shown)
        self.assertEqual(shown.count("なし"), len(RANGE_ITEMS) - 1)
        point_into(self.pointer, self.range_box)
        time.sleep(0.5)
        keep_picture(self.screen.screenshot(), "range_hotkeys_dialog.png", self.range_box)
        self.close_dialogs()

        # At once, while the menu holds the whole desktop: a shot of the active window.
        self.assertEqual(self.start_helper("window", "200", "150", "300", "200"),
                         "shown 200 150 500 350")
        self.keyboard.key("alt+F12")
        image = Image.load(self.wait_for_shot(0))
        self.assertEqual((image.width, image.height), (300, 200))
        self.assertEqual(image.count(MAGENTA), 300 * 200)
        self.assertNotIn("ScreenShotRange", self.registry.settings())

        self.open_range_dialog()
        self.pointer.click(*self.range_dialog_point(row(CLEAR_MIDDLE, ACTIVE_WINDOW)))
        wait_for_setting(self.registry, "RangeHotKeyName2", "")
        self.assertEqual(window_texts(self, RANGE_TITLE).count("なし"), len(RANGE_ITEMS))
        self.close_dialogs()
        self.keyboard.key("alt+F12")
        # The program serves its keys in the order they are pressed: a shot of the removed key
        # would be number 1, of the window, before the main hotkey's of the whole screen.
        self.press_and_compare_with_screen(1)
        self.assertEqual(sorted(shot_files(self.folder)), [0, 1], "the removed key still shoots")

    def test_key_that_another_program_holds_shows_the_error_and_opens_the_dialog(self):
        self.assertEqual(self.start_helper("hotkey", str(MOD_ALT), str(VK_F12)), "registered")
        for name, value in range_key(ACTIVE_WINDOW, "Alt + F12", MOD_ALT, VK_F12).items():
            self.registry.add_setting(name, value)
        self.mirelo.start()
        _, _, icon_top = self.screen.wait_for_tray_icon(names=("tray_error",))
        self.assertTrue(self.error_balloon_shown(icon_top), "no error balloon")
        window, box = wait_for_window(self.session, RANGE_TITLE, 20)
        shown = window_texts(self, RANGE_TITLE)
        self.assertIn("Alt + F12", shown)
        self.assertTrue(any(line.startswith("「アクティブウィンドウ」のホットキーの登録ができません。")
                            for line in shown), shown)
        self.range_box = box
        left, top = self.range_dialog_point(STATUS_LABEL[:2])
        right, bottom = self.range_dialog_point(STATUS_LABEL[2:])

        def painted():
            picture = self.screen.screenshot()
            return picture if self.dark_pixels(picture, left, top, right, bottom) >= 20 else None

        keep_picture(wait_for(painted, 10, 0.2, "the failure text"),
                     "range_hotkeys_dialog_key_taken.png", box)
        point_into(self.pointer, box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, window)
        self.mirelo.focus_desktop()
        # The main hotkey still shoots.
        self.keyboard.key(MAIN_HOTKEY)
        self.wait_for_shot(0)


if __name__ == "__main__":
    unittest.main()
