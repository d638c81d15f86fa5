"""The keyboard and the pointer of the session's display, driven with xdotool as a user would:
key combinations pressed, held and let go, text typed, the pointer moved, clicked and dragged."""

import re
import time


def xdotool(session, *args):
    session.run(["xdotool", *args], timeout=30, check=True)


class Keyboard:
    """Keys for the window that has the focus, or the one under the pointer."""

    def __init__(self, session):
        self.session = session
        self._root_window = None

    def key(self, *combos):
        """Presses and lets go of each combination, e.g. key('ctrl+shift+F12')."""
        xdotool(self.session, "key", "--clearmodifiers", *combos)

    def key_under_pointer(self, *combos):
        """Like key(), for the window under the pointer. When a Wine window that had the X focus
        goes, Wine hands the X focus to the taskbar, whose process then gets the keys; giving the
        focus to the root window first sends them to the pointer again."""
        if self._root_window is None:
            info = self.session.run(["xwininfo", "-root"], check=True).stdout.decode()
            self._root_window = re.search(r"Window id: (0x[0-9a-fA-F]+)", info).group(1)
        xdotool(self.session, "windowfocus", self._root_window)
        self.key(*combos)

    def key_down(self, combo):
        xdotool(self.session, "keydown", combo)

    def key_up(self, combo):
        xdotool(self.session, "keyup", combo)

    def type_text(self, text):
        """Types ASCII text into the window under the pointer."""
        xdotool(self.session, "type", "--delay", "30", text)


class Pointer:
    """The mouse: where it is, its moves, clicks and drags."""

    def __init__(self, session):
        self.session = session

    def move(self, x, y):
        xdotool(self.session, "mousemove", "--sync", str(x), str(y))

    def click(self, x=None, y=None, button=1, repeat=1):
        if x is not None:
            self.move(x, y)
            time.sleep(0.2)  # Wine needs the motion before the press to aim the click
        xdotool(self.session, "click", "--repeat", str(repeat), "--delay", "80", str(button))

    def double_click(self, x=None, y=None, button=1):
        self.click(x, y, button, repeat=2)

    def right_click(self, x=None, y=None):
        self.click(x, y, button=3)

    def mouse_down(self, button=1):
        xdotool(self.session, "mousedown", str(button))

    def mouse_up(self, button=1):
        xdotool(self.session, "mouseup", str(button))

    def drag(self, start, end, steps=8):
        """Presses button 1 at start, moves in steps to end and lets go there."""
        self.move(*start)
        time.sleep(0.2)
        self.mouse_down()
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps,
                      start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.03)
        self.mouse_up()

    def position(self):
        out = self.session.run(["xdotool", "getmouselocation", "--shell"], check=True).stdout
        values = dict(line.split("=", 1) for line in out.decode().split() if "=" in line)
        return int(values["X"]), int(values["Y"])
