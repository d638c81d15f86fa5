"""The program under test: mirelo.exe started in the session's virtual desktop, found by its
processes, and ended again as Windows would at log-off or at once by its pids."""

import subprocess
from pathlib import Path

from . import processes
from .paths import exe_path
from .registry import SETTINGS_KEY, Registry
from .session import DESKTOP_NAME
from .waits import WaitTimeout, scaled, wait_for


class Mirelo:
    """Starts mirelo.exe in the virtual desktop and stops it again."""

    EXE_NAME = "mirelo.exe"

    def __init__(self, session, exe=None):
        self.session = session
        self.registry = Registry(session)
        self.exe = Path(exe or exe_path())
        self.launcher = None  # the `wine explorer /desktop=...` process of the last start

    def pids(self):
        """Unix pids of the running mirelo.exe processes of this prefix."""
        return self.session.windows_processes(self.EXE_NAME)

    def is_running(self):
        return bool(self.pids())

    def desktop_pids(self):
        """Unix pids of the explorer processes that serve the program's virtual desktop."""
        return [pid for pid, args in self.session.prefix_processes()
                if self.session.desktop_arg in args
                and processes.windows_base_name(args[0]) == "explorer.exe"]

    def launch(self):
        """Starts the program in the virtual desktop (creating the desktop if needed) and
        returns at once."""
        if not self.exe.is_file():
            raise FileNotFoundError(f"{self.exe} does not exist; build it first")
        self.launcher = self.session.spawn_in_desktop(str(self.exe))
        return self.launcher

    def start(self, timeout=30):
        """Starts the program and waits until it is up: its process runs and it has read its
        settings (the Settings key exists, which loading them creates)."""
        self.launch()
        wait_for(self.is_running, timeout, message="mirelo.exe to run")
        wait_for(lambda: self.registry.key_exists(SETTINGS_KEY), timeout, 0.3,
                 message=f"{SETTINGS_KEY} to exist")
        self.focus_desktop()

    def focus_desktop(self):
        """Gives the virtual desktop's X window the keyboard.

        There is no window manager: when a desktop that had the focus closes, the focus goes
        nowhere and a desktop opened later gets no keys, not even the hotkey.
        """
        title = f"^{DESKTOP_NAME} - Wine desktop$"
        found = self.session.run(["xdotool", "search", "--onlyvisible", "--name", title])
        for window in found.stdout.decode().split():
            self.session.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def run_in_desktop(self, *command):
        """Starts a Windows command in the program's desktop (where it can see the program's
        windows); returns at once."""
        return self.session.spawn_in_desktop(*command)

    def wait_until_ended(self, timeout=20):
        try:
            wait_for(lambda: not self.is_running(), timeout, message="mirelo.exe to end")
            return True
        except WaitTimeout:
            return False

    def stop(self, timeout=20):
        """Asks the program to close as Windows would at log-off: WM_CLOSE to its top-level
        windows (taskkill without /f). True when it ended within the timeout."""
        if not self.is_running():
            return True
        self.run_in_desktop("taskkill", "/im", self.EXE_NAME)
        ended = self.wait_until_ended(timeout)
        if ended:
            self._reap_launcher()
        return ended

    def kill(self, timeout=20):
        """Ends the program at once by its Unix pids (no window messages, no clean-up)."""
        for pid in self.pids():
            processes.kill(pid)
        if not self.wait_until_ended(timeout):
            raise WaitTimeout("mirelo.exe survived SIGKILL")
        self._reap_launcher()

    def _reap_launcher(self):
        # The desktop closes by itself once no program runs in it; the launcher then returns.
        if self.launcher is not None:
            try:
                self.launcher.wait(timeout=scaled(10))
            except subprocess.TimeoutExpired:
                pass
