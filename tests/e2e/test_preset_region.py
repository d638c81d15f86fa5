"""Setting the preset region from the tray menu: at once with "範囲を設定する - 今", or with the
next hotkey press after "範囲を設定する - 次にホットキーを押したとき". Both open the overlay in its
set-preset mode; a confirmed region becomes the stored preset and the capture range."""

import time
import unittest

from harness.files import wait_for_files
from harness.screen import Image
from harness.testcase import MireloTestCase
from harness.waits import wait_for
from test_overlay import BLEND_TOLERANCE, blended
from test_tray_menu import NEXT_HOTKEY, PRESET, RANGE_ITEMS, SET_NOW, MenuUser, wait_for_setting

HOTKEY = "ctrl+shift+F12"
RED = (255, 0, 0)
# Points of the plain desktop, far from the tray and its menu and off the frames the tests draw,
# that the dimming must change.
PROBES = [(x, y) for x in range(70, 640, 60) for y in range(70, 440, 60)]


def wait_for_overlay(screen, before):
    """The picture of the screen once the overlay dims the desktop of `before`."""
    def dimmed():
        now = screen.screenshot()
        return now if all(
            all(abs(s - blended(o)) <= BLEND_TOLERANCE
                for s, o in zip(now.pixel(x, y), before.pixel(x, y)))
            for x, y in PROBES) else None

    return wait_for(dimmed, 15, 0.2, "the dimmed overlay")


class PresetRegionTest(MenuUser, MireloTestCase):
    def wait_for_overlay(self, before):
        return wait_for_overlay(self.screen, before)

    def press(self, key):
        self.keyboard.key_under_pointer(key)

    def stored_region(self):
        settings = self.registry.settings() or {}
        return tuple(settings.get("SSRect" + side) for side in ("Left", "Top", "Right", "Bottom"))

    def shots(self):
        folder = self.default_save_folder_unix()
        return sorted(folder.glob("mlo-*.png")) if folder.is_dir() else []

    def test_set_range_now_stores_the_dragged_region_and_enables_the_preset_item(self):
        self.start_program()
        before = self.screen.screenshot()
        menu = self.open_menu()
        self.assertFalse(menu.is_enabled(RANGE_ITEMS[PRESET]))
        self.choose(menu, SET_NOW)
        self.wait_for_overlay(before)

        self.pointer.drag((520, 380), (220, 160))
        time.sleep(0.3)
        self.press("Return")

        wait_for_setting(self.registry, "ScreenShotRange", PRESET)
        self.assertEqual(self.stored_region(), (220, 160, 520, 380))
        self.assertEqual(self.shots(), [], "setting the region takes no shot")

        menu = self.open_menu()
        self.assertTrue(menu.is_enabled(RANGE_ITEMS[PRESET]))
        self.assert_radio_on(menu, PRESET)
        self.choose(menu, RANGE_ITEMS[PRESET])
        time.sleep(0.5)

        # The next press shoots the new preset region.
        self.keyboard.key(HOTKEY)
        files = wait_for_files(self.default_save_folder_unix(), "mlo-*.png", 1, 20)
        shot = Image.load(files[0])
        self.assertEqual((shot.width, shot.height), (300, 220))

    def test_next_hotkey_press_opens_the_overlay_on_the_stored_preset(self):
        self.start_program(SSRect=(100, 120, 400, 300), ScreenShotRange=0)
        menu = self.open_menu()
        self.choose(menu, NEXT_HOTKEY)
        time.sleep(0.5)

        before = self.screen.screenshot()
        self.keyboard.key(HOTKEY)
        overlay = self.wait_for_overlay(before)
        # The stored preset is the starting selection: its dotted red frame is drawn at once.
        top_edge = [overlay.pixel(x, 120) for x in range(100, 400)]
        self.assertGreater(top_edge.count(RED), 50, "no frame on the preset's top edge")
        self.assertEqual(self.shots(), [], "the press takes no shot")

        # Enter at once keeps the region and switches the range to it.
        self.press("Return")
        wait_for_setting(self.registry, "ScreenShotRange", PRESET)
        self.assertEqual(self.stored_region(), (100, 120, 400, 300))

        # The request was for one press only: the next one shoots.
        menu = self.open_menu()
        self.assertFalse(menu.is_marked(NEXT_HOTKEY))
        self.choose(menu, RANGE_ITEMS[PRESET])
        time.sleep(0.5)
        self.keyboard.key(HOTKEY)
        files = wait_for_files(self.default_save_folder_unix(), "mlo-*.png", 1, 20)
        shot = Image.load(files[0])
        self.assertEqual((shot.width, shot.height), (300, 180))

    def test_a_right_click_keeps_the_stored_preset_and_range(self):
        self.start_program(SSRect=(100, 120, 400, 300), ScreenShotRange=0)
        before = self.screen.screenshot()
        menu = self.open_menu()
        self.choose(menu, SET_NOW)
        self.wait_for_overlay(before)
        self.pointer.drag((520, 380), (220, 160))
        time.sleep(0.3)

        self.pointer.right_click(300, 250)
        # Gone as Esc takes it: the desktop shows undimmed again.
        wait_for(lambda: all(self.screen.screenshot().pixel(x, y) == before.pixel(x, y)
                             for x, y in PROBES), 15, 0.2, "the overlay to close")
        time.sleep(1)
        self.assertEqual(self.stored_region(), (100, 120, 400, 300))
        self.assertEqual((self.registry.settings() or {}).get("ScreenShotRange"), 0)
        self.assertEqual(self.shots(), [])


if __name__ == "__main__":
    unittest.main()
