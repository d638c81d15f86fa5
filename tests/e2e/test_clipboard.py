"""Shots on the clipboard, as X sees it: ticked in the settings dialog with the mouse, a press of
the hotkey puts the saved shot there, byte for byte as image/png and pixel for pixel as
image/bmp (Wine hands the Windows clipboard to X so); the tray menu's item switches the option
and shows its check; with the option off a shot leaves the clipboard as it was."""

import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.screen import Image  # noqa: E402
from harness.testcase import MireloTestCase  # noqa: E402
from harness.waits import wait_for  # noqa: E402
from harness.x_selection import read_selection  # noqa: E402
from test_dialogs import SettingsDialogUser  # noqa: E402
from test_tray_menu import (  # noqa: E402
    COPY_TO_CLIPBOARD, clipboard, point_into, wait_for_setting, wait_until_closed)

HOTKEY = "ctrl+shift+F12"
SENTINEL = "\u2400 copied by another program \u2400"
# The check box in the settings template: left, top, and its square's middle (dialog units).
CLIPBOARD_BOX = (12, 119)
BOX_MIDDLE = (5, 5)


class ClipboardUser(SettingsDialogUser):
    """Puts a text of another program on the X clipboard and reads what the program puts there."""

    def put_sentinel(self):
        # xclip owns the X clipboard until another program takes it over.
        owner = self.session.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                   stdin=subprocess.PIPE)
        owner.stdin.write(SENTINEL.encode())
        owner.stdin.close()
        self.addCleanup(self._end_owner, owner)
        wait_for(lambda: clipboard(self.session) == SENTINEL, 10, 0.1,
                         "the clipboard to hold the other program's text")

    @staticmethod
    def _end_owner(owner):
        # It ends by itself once another program owns the clipboard; not when none took it.
        if owner.poll() is None:
            owner.kill()
        owner.wait()

    def targets(self):
        listed = read_selection(self.session, "TARGETS")
        return listed.decode().split() if listed is not None else []

    def clipboard_bytes(self, target):
        return read_selection(self.session, target)

    def wait_for_image_on_clipboard(self):
        return wait_for(lambda: "image/png" in self.targets() and self.targets(), 15, 0.2,
                                "an image on the clipboard")

    def shots(self):
        folder = self.default_save_folder_unix()
        return sorted(folder.glob("mlo-*.png")) if folder.is_dir() else []

    def press_for_a_shot(self):
        """Presses the hotkey and returns the new shot file, once it is whole."""
        count = len(self.shots())
        self.keyboard.key(HOTKEY)
        return wait_for(lambda: len(self.shots()) > count and self.shots()[-1], 15, 0.2,
                                "the shot")

    def start_with_the_hotkey(self, **settings):
        self.start_program(**settings)
        # The icon shows the registered hotkey only once the program can take it.
        self.screen.wait_for_tray_icon(names=("tray_normal",))
        self.mirelo.focus_desktop()


class ClipboardTest(ClipboardUser, MireloTestCase):
    def test_the_box_ticked_in_the_settings_dialog_puts_the_shot_on_the_x_clipboard(self):
        self.start_with_the_hotkey()
        self.put_sentinel()
        self.open_settings()
        # Clicked with the mouse, where the box shows.
        self.pointer.click(*self.template_to_screen(CLIPBOARD_BOX[0] + BOX_MIDDLE[0],
                                                   CLIPBOARD_BOX[1] + BOX_MIDDLE[1]))
        wait_for_setting(self.registry, "CopyToClipboard", 1)
        point_into(self.pointer, self.settings_box)
        self.keyboard.key("Escape")
        wait_until_closed(self.session, self.settings_window)
        self.mirelo.focus_desktop()

        shot = self.press_for_a_shot()
        targets = self.wait_for_image_on_clipboard()
        self.assertIn("image/bmp", targets)
        png = self.clipboard_bytes("image/png")
        self.assertEqual(png, shot.read_bytes(), "image/png is the saved file, byte for byte")
        saved = Image.load(shot)
        pasted = Image.decode(png, "png")
        self.assertIsNotNone(pasted)
        self.assertEqual((pasted.width, pasted.height, pasted.data),
                         (saved.width, saved.height, saved.data))
        bitmap = Image.decode(self.clipboard_bytes("image/bmp"), "bmp")
        self.assertIsNotNone(bitmap, "image/bmp does not decode")
        self.assertEqual((bitmap.width, bitmap.height), (saved.width, saved.height))
        self.assertTrue(bitmap.data == saved.data, "image/bmp holds other pixels than the file")

        # The next shot replaces it.
        second = self.press_for_a_shot()
        wait_for(lambda: self.clipboard_bytes("image/png") == second.read_bytes(), 15,
                         0.2, "the second shot on the clipboard")

    def test_the_menu_item_switches_the_option_and_off_leaves_the_clipboard_alone(self):
        self.start_with_the_hotkey()
        menu = self.open_menu()
        self.assertTrue(menu.is_enabled(COPY_TO_CLIPBOARD))
        self.assertFalse(menu.is_marked(COPY_TO_CLIPBOARD))
        self.close_menu(menu)

        self.put_sentinel()
        self.mirelo.focus_desktop()
        self.press_for_a_shot()
        # The menu opens only after the program has dealt with the shot it saved before.
        menu = self.open_menu()
        self.assertEqual(clipboard(self.session), SENTINEL, "the shot went on the clipboard")
        self.assertNotIn("image/png", self.targets())

        self.choose(menu, COPY_TO_CLIPBOARD)
        wait_for_setting(self.registry, "CopyToClipboard", 1)
        menu = self.open_menu()
        self.assertTrue(menu.is_marked(COPY_TO_CLIPBOARD))
        self.close_menu(menu)
        self.mirelo.focus_desktop()
        shot = self.press_for_a_shot()
        self.wait_for_image_on_clipboard()
        self.assertEqual(self.clipboard_bytes("image/png"), shot.read_bytes())

        menu = self.open_menu()
        self.choose(menu, COPY_TO_CLIPBOARD)
        wait_for_setting(self.registry, "CopyToClipboard", 0)
        menu = self.open_menu()
        self.assertFalse(menu.is_marked(COPY_TO_CLIPBOARD))
        self.close_menu(menu)


if __name__ == "__main__":
    unittest.main()
