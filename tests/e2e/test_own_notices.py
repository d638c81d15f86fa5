"""The program's own notices and its pictures: a press while the saved notice of the shot before
or the start-up notice stands above the tray saves the screen without it, and the new shot's
notice still follows. The corner where Wine opens the balloons is compared with a picture of the
same screen without any balloon; the tray icon's square is left out, since it flashes after
each saved file."""

import unittest

from harness.screen import Image
from harness.testcase import MireloTestCase
from harness.waits import scaled, wait_for
from test_hotkey import BALLOON_GONE_SECONDS, HOTKEY, HotKeyUser, balloon_region

# Wine shows a balloon 2 s after it is asked for; a busy machine may take longer.
BALLOON_SHOWN_SECONDS = 15
# The balloon's light pixels: the issue counted thousands of them in such a corner.
WHITE = (255, 255, 255)


class OwnNoticeTest(HotKeyUser, MireloTestCase):
    def corner(self, image, icon):
        """The balloon's corner of a picture of the whole screen, the tray icon's square black."""
        _, left, top = icon
        return image.blanked((left, top, left + 16, top + 16)).crop(*balloon_region(top))

    def assert_corner_as_without_notice(self, shot, reference, icon):
        got, expected = self.corner(shot, icon), self.corner(reference, icon)
        self.assertEqual((shot.width, shot.height), (reference.width, reference.height))
        self.assertEqual(got.count(WHITE), expected.count(WHITE),
                         "the notice's light pixels are in the shot")
        self.assertEqual(got.data, expected.data, "the corner differs from the screen without "
                         "a notice")

    def test_a_second_press_while_the_first_shots_notice_shows_saves_the_screen_without_it(self):
        icon = self.start_with(ShowBalloonOnSave=1, ShowBalloonOnStartup=0)
        _, _, icon_top = icon
        without_notice = self.screen.screenshot()

        self.keyboard.key(HOTKEY)
        self.wait_for_shot(0)
        self.assertTrue(self.balloon_shown(icon_top, timeout=BALLOON_SHOWN_SECONDS),
                        "no notice after the first shot")

        self.keyboard.key(HOTKEY)
        second = Image.load(self.wait_for_shot(1))
        self.assert_corner_as_without_notice(second, without_notice, icon)
        # The second shot has its notice too, once its file is saved.
        self.assertTrue(self.balloon_shown(icon_top, timeout=BALLOON_SHOWN_SECONDS),
                        "no notice after the second shot")

    def test_a_press_during_the_start_up_notice_saves_the_screen_without_it(self):
        icon = self.start_with(ShowBalloonOnStartup=1)
        _, _, icon_top = icon
        self.assertTrue(self.balloon_shown(icon_top, timeout=BALLOON_SHOWN_SECONDS),
                        "no start-up notice")

        self.keyboard.key(HOTKEY)
        shot = Image.load(self.wait_for_shot(0))
        # The press took the notice down; no other follows, the saved notice being off.
        wait_for(lambda: not self.balloon_shown(icon_top, timeout=0.1),
                 scaled(BALLOON_GONE_SECONDS), 0.25, "the start-up notice to go")
        self.assert_corner_as_without_notice(shot, self.screen.screenshot(), icon)


if __name__ == "__main__":
    unittest.main()
