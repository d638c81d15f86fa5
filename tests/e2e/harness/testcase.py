"""The base class of the end-to-end tests: a clean program state before each test, every
program of the desktop ended after it, and a picture of the screen when a test fails."""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

from . import session
from .keys import Keyboard, Pointer
from .paths import artifacts_dir, helper_exe
from .program import Mirelo
from .registry import Registry
from .screen import Screen
from .waits import wait_for


class MireloTestCase(unittest.TestCase):
    """Base class: a clean program state before each test, clean-up after it."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session()
        cls.mirelo = Mirelo(cls.session)
        cls.registry = Registry(cls.session)
        cls.keyboard = Keyboard(cls.session)
        cls.pointer = Pointer(cls.session)
        cls.screen = Screen(cls.session)

    @classmethod
    def open_session(cls):
        """The session that the class's tests run in: the run's, on one monitor."""
        return session.current()

    def setUp(self):
        # A program left by an earlier test would own the single-instance event and the hotkey;
        # a helper left in the desktop would keep the desktop from closing.
        self.session.end_desktop_programs()
        self.session.note_in_desktop_log(self.id())
        self.registry.reset_program_key()
        self.clear_default_save_folder()
        self.addCleanup(self.session.end_desktop_programs)

    def helper(self, mode, *args):
        """Starts the test helper (helper_exe, tests/e2e/helpers) in the program's desktop with
        a marker file of its own. Returns report(timeout=60), which waits for the line that the
        helper writes into the marker and returns it."""
        marker_dir = Path(tempfile.mkdtemp(prefix="mirelo-helper-"))
        self.addCleanup(shutil.rmtree, marker_dir, True)
        marker = self.session.to_windows(marker_dir / "marker.txt")
        # "run" takes the marker before the command it runs; every other mode takes it last.
        command = (marker, *args) if mode == "run" else (*args, marker)
        self.mirelo.run_in_desktop(str(helper_exe()), mode, *command)
        path = marker_dir / "marker.txt"
        return lambda timeout=60: wait_for(lambda: path.exists() and path.read_text().strip(),
                                           timeout, message=f"the helper's report of {mode}")

    def clear_default_save_folder(self):
        folder = self.session.to_unix(self.session.default_save_folder())
        shutil.rmtree(folder, ignore_errors=True)

    def default_save_folder_unix(self):
        return self.session.to_unix(self.session.default_save_folder())

    def doCleanups(self):
        outcome = getattr(self, "_outcome", None)
        failed = outcome is not None and not getattr(outcome, "success", True)
        if failed and not self.session.closed:
            try:
                folder = artifacts_dir()
                folder.mkdir(parents=True, exist_ok=True)
                path = folder / f"{self.id()}.png"
                self.screen.screenshot(save_as=path)
                print(f"\n  screen at failure: {path}", file=sys.stderr)
            except Exception as error:  # the picture is a help, never a second failure
                print(f"\n  no screenshot: {error}", file=sys.stderr)
        return super().doCleanups()
