"""The session of a test run: a private Xvfb on a free display, the Wine prefix under the
build folder (created once, or copied from a template, then reused) with its server kept alive,
the commands run in it, the Wine processes that belong to it and the prefix's user. Everything it starts it stops again
by pid and with `wineserver -k` for this prefix, also on failure, SIGINT, SIGTERM and SIGHUP.

One session per test run: `current()` starts it on first use, `close_current()` ends it. A
test that needs a second Wine prefix beside it (a server of its own, which cannot see the first
one's open files) makes `Session(prefix=..., template=current().prefix)`: its own Xvfb, and a
prefix copied once from the ready one; `Mirelo`, `Registry`, `Keyboard` and `Screen` take it as
they take the first. The test closes it.
"""

import atexit
import ctypes
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

from . import processes
from .files import unix_to_windows, windows_to_unix
from .paths import REPO_ROOT, artifacts_dir, build_dir, prefix_dir, template_prefix
from .waits import WaitTimeout, report_on_timeout, scaled, stop_reporting, wait_for

DESKTOP_NAME = "mirelo"
SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
# Wine's own error messages, and only those: what the desktop's programs write of them goes into
# the desktop log, whose last lines a failed wait shows.
WINE_DEBUG = "-all,err+all"
DESKTOP_LOG_NAME = "desktop.log"
DESKTOP_LOG_LINES = 12
DESKTOP_LOG_TAIL_BYTES = 4096  # enough for those lines

SAVE_FOLDER_NAME = "Mirelo画像"

# Same marker and lock as tools/wine_session.sh, so that either one may create the prefix. The
# marker holds the user the prefix was made for and the font set-up that was made (FONTS_FILE
# without its comments).
PREFIX_READY_MARKER = ".mirelo-prefix-ready"
# The Windows user name of the prefix (Wine takes it from USER), as in tools/wine_session.sh: a
# name such as a new Windows account gets, not the login of whoever runs the tests, so that no
# picture of the screen shows it.
WINE_USER_NAME = "user"
PREFIX_LOCK_NAME = ".wineprefix.lock"
FONTS_FILE = REPO_ROOT / "tools" / "wine_fonts.txt"
FONT_REPLACEMENTS_KEY = r"HKCU\Software\Wine\Fonts\Replacements"
# Off: Wine's mono and gecko installers (a new prefix would offer them), and the menu builder,
# which would copy the Start-menu shortcuts that the installer makes into the desktop menus of
# the Linux user.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"

# Debian's wine64 has no preloader and sits at a fixed address with the C heap right after it;
# the kernel starts that heap anywhere in the gigabyte above, and now and then (3 of 4,000
# starts here) it lands on the page where Wine maps the shared user data (0x7ffe0000): that
# process dies at once ("failed to map the shared user data: c0000018"), and a program never
# runs or a command fails. Without randomisation the heap starts right after the loader.
ADDR_NO_RANDOMIZE = 0x0040000
QUERY_PERSONALITY = 0xFFFFFFFF


def font_lines():
    """The lines of FONTS_FILE, comments and blank lines left out."""
    text = FONTS_FILE.read_text(encoding="utf-8")
    return [line for line in text.splitlines() if line.strip() and not line.startswith("#")]


def font_setup():
    """([(face name, installed font)] to replace, [font file to copy]) of FONTS_FILE."""
    replacements, copies = [], []
    for line in font_lines():
        verb, _, rest = line.partition(" ")
        if verb == "replace":
            replacements.append(tuple(rest.split("=", 1)))
        elif verb == "copy":
            copies.append(Path(rest))
        else:
            raise ValueError(f"{FONTS_FILE}: cannot read {line!r}")
    return replacements, copies


def _start_children_without_address_randomisation():
    """Every process this one starts from now on (Wine, and whatever Wine starts) inherits it.
    Where the machine does not allow it (some container filters refuse the flag), Wine runs
    as it is."""
    libc = ctypes.CDLL(None, use_errno=True)
    current = libc.personality(QUERY_PERSONALITY)
    if current == -1 or libc.personality(current | ADDR_NO_RANDOMIZE) == -1:
        print(f"address-space randomisation cannot be turned off here "
              f"({os.strerror(ctypes.get_errno())}); Wine runs with it", file=sys.stderr)


class Session:
    """Xvfb, the Wine prefix and its server for one test run; see the module docstring."""

    def __init__(self, build=None, prefix=None, template=None, size=None):
        """`prefix` names another prefix than the run's (paths.prefix_dir()), for a second
        session beside the first one (its own X server, prefix and server); `template`, a ready
        prefix that a new one is copied from, which is much faster than making one (by default
        paths.template_prefix() for the run's prefix); `size`, (width, height) of its screen and
        desktop instead of SCREEN_WIDTH x SCREEN_HEIGHT."""
        self.width, self.height = size or (SCREEN_WIDTH, SCREEN_HEIGHT)
        self.desktop_arg = f"/desktop={DESKTOP_NAME},{self.width}x{self.height}"
        self.build_dir = Path(build or build_dir())
        self.prefix = Path(prefix) if prefix else prefix_dir()
        if template:
            self.template = Path(template)
        else:
            self.template = template_prefix() if prefix is None else None
        self.x_server = None
        self.display = None
        self.server_started = False
        self.started = []  # every subprocess.Popen this session made, in order
        self.closed = False
        self.desktop_log = None  # the output of every program started in the desktop
        _made.append(self)  # closed with the run's session, also on a signal
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": WINE_DEBUG,
            # A new prefix would otherwise offer to install Mono and Gecko.
            "WINEDLLOVERRIDES": DLL_OVERRIDES,
            # Wine decodes command-line arguments in the Unix locale: ours are UTF-8.
            "LC_ALL": "C.UTF-8",
            "USER": WINE_USER_NAME,
        })
        self.env.pop("DISPLAY", None)
        try:
            _start_children_without_address_randomisation()
            folder = artifacts_dir()
            folder.mkdir(parents=True, exist_ok=True)
            self.desktop_log = open(folder / f"{self.prefix.name}-{DESKTOP_LOG_NAME}", "ab+")
            report_on_timeout(self.describe)
            self._copy_template()
            self._start_display()
            self.env["DISPLAY"] = self.display
            self.server_started = True
            self._drop_prefix_of_another_user()
            self._keep_server()
            self._init_prefix()
        except BaseException:
            self.close()
            raise

    # Process bookkeeping.

    def spawn(self, args, **kwargs):
        """Starts a process in this session's environment and remembers it."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(args, env=self.env, **kwargs)
        self.started.append(process)
        return process

    def run(self, args, timeout=60, check=False, input=None, capture=True):
        """Runs a command to its end in this session's environment; returns CompletedProcess.

        capture=False sends the output to /dev/null. Use it for whatever may start the
        wineserver or the prefix's services: they inherit the output pipes and would keep them
        open long after the command has ended.
        """
        output = subprocess.PIPE if capture else subprocess.DEVNULL
        process = self.spawn(args, stdin=subprocess.PIPE if input is not None else
                             subprocess.DEVNULL, stdout=output, stderr=output)
        try:
            out, err = process.communicate(input, timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            processes.kill(process.pid)
            process.wait()
            raise WaitTimeout(f"{args[:3]} did not finish")
        result = subprocess.CompletedProcess(args, process.returncode, out, err)
        if check and result.returncode != 0:
            detail = err.decode(errors="replace") if err else ""
            raise RuntimeError(f"{args} failed ({result.returncode}): {detail}")
        return result

    def spawn_in_desktop(self, *command):
        """Starts a Windows command in the virtual desktop (creating the desktop if needed),
        its output going to the desktop log; returns at once."""
        return self.spawn(["wine", "explorer", self.desktop_arg, *command], stdout=self.desktop_log,
                          stderr=self.desktop_log)

    def note_in_desktop_log(self, text):
        self.desktop_log.write(f"== {text}\n".encode())
        self.desktop_log.flush()

    def describe(self):
        """What a failed wait shows of the session: the Wine processes of the prefix and the
        last lines of the desktop log."""
        names = [f"{pid} {' '.join(args[:3])}" for pid, args in self.prefix_processes()]
        self.desktop_log.flush()
        # Opened for appending: where it is read does not move where anything writes.
        size = os.fstat(self.desktop_log.fileno()).st_size
        self.desktop_log.seek(max(0, size - DESKTOP_LOG_TAIL_BYTES))
        tail = self.desktop_log.read().decode(errors="replace").splitlines()[-DESKTOP_LOG_LINES:]
        return ["Wine processes: " + "; ".join(names), "desktop log:", *tail]

    def wine(self, *args, timeout=60, check=False, capture=True):
        return self.run(["wine", *args], timeout=timeout, check=check, capture=capture)

    def started_processes(self):
        """(pid, args) of the processes this session started directly and that still run."""
        return [(p.pid, p.args) for p in self.started if p.poll() is None]

    def prefix_processes(self):
        """(pid, args) of every live Unix process that belongs to this session's prefix.

        Wine detaches its processes (the desktop, the program), so they are found by the
        WINEPREFIX in their environment rather than by parentage. Xvfb is included.
        """
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            pid = int(entry.name)
            if pid == os.getpid() or not processes.alive(pid):
                continue
            if self.x_server is not None and pid == self.x_server.pid:
                found.append((pid, processes.args(pid)))
            elif processes.environment(pid).get("WINEPREFIX") == str(self.prefix):
                found.append((pid, processes.args(pid)))
        return found

    def windows_processes(self, exe_name):
        """Pids of live Wine processes of this prefix whose program file is `exe_name`."""
        name = exe_name.lower()
        return [pid for pid, args in self.prefix_processes()
                if args and processes.windows_base_name(args[0]) == name]

    # The prefix's own services, which live as long as its server.
    SERVICE_PROGRAMS = ("services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
                        "rpcss.exe")

    def lasting_processes(self):
        """The processes this session started to run as long as it: the X server."""
        return [self.x_server] if self.x_server is not None else []

    def _is_service(self, pid, args):
        if pid in (process.pid for process in self.lasting_processes()):
            return True
        if not args:
            return True
        name = processes.windows_base_name(args[0])
        if name.startswith("wineserver") or name in self.SERVICE_PROGRAMS:
            return True
        # The hidden default desktop of the server, not the program's virtual desktop.
        return name == "explorer.exe" and args[1:] == ["/desktop"]

    def desktop_programs(self):
        """(pid, args) of every Wine program of this prefix that is not one of its services:
        the program, its virtual desktop, helpers the tests started in it."""
        return [(pid, args) for pid, args in self.prefix_processes()
                if not self._is_service(pid, args)]

    def end_desktop_programs(self, timeout=20):
        """Kills the program, the virtual desktop and every helper of this prefix, so that the
        next test starts on a fresh desktop. The server and its services stay."""
        for pid, _ in self.desktop_programs():
            processes.kill(pid)
        wait_for(lambda: not self.desktop_programs(), timeout, 0.1,
                 message="the desktop's programs to end")
        lasting = self.lasting_processes()
        for process in self.started:
            if process not in lasting and process.poll() is None:
                try:
                    process.wait(timeout=scaled(5))
                except subprocess.TimeoutExpired:
                    pass

    # Start and stop.

    def _start_display(self):
        """Starts the X server of the session and sets self.display."""
        self._start_x_server(["Xvfb", "-noreset", "-nolisten", "tcp", "-screen", "0",
                              f"{self.width}x{self.height}x24"])

    def _start_x_server(self, command):
        """Starts an X server (command without a display number) on a free display and waits
        until it accepts clients. With -displayfd the server takes the first number whose lock
        file it can create, so that servers started at the same moment by other sessions never
        race for one."""
        name = Path(command[0]).name
        read_end, write_end = os.pipe()
        try:
            self.x_server = subprocess.Popen(
                [command[0], "-displayfd", str(write_end), *command[1:]],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + scaled(30)
            # The server writes the display number and a newline once it accepts clients.
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise RuntimeError(f"{name} did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError(f"{name} ended before reporting its display")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _marker_text(self):
        return marker_text()

    def _drop_prefix_of_another_user(self):
        """A prefix made for another user would mix two profiles: it is made again."""
        marker = self.prefix / PREFIX_READY_MARKER
        if not marker.exists():
            return
        with open(self.build_dir / PREFIX_LOCK_NAME, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not marker.exists():
                return
            lines = marker.read_text(encoding="utf-8").splitlines()
            if lines[:1] == [f"user {WINE_USER_NAME}"]:
                return
            self.run(["wineserver", "-k"], timeout=30, capture=False)
            self.run(["wineserver", "-w"], timeout=30, capture=False)
            shutil.rmtree(self.prefix)

    def _copy_template(self):
        """Makes the prefix as a copy of the template, before any server runs for it."""
        if self.template is None or (self.prefix / PREFIX_READY_MARKER).exists():
            return
        if not (self.template / PREFIX_READY_MARKER).exists():
            return  # made the slow way by _init_prefix
        self.build_dir.mkdir(parents=True, exist_ok=True)
        with open(self.build_dir / PREFIX_LOCK_NAME, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if (self.prefix / PREFIX_READY_MARKER).exists():
                return
            copy = self.prefix.with_name(self.prefix.name + ".copying")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.rmtree(self.prefix, ignore_errors=True)
            shutil.copytree(self.template, copy, symlinks=True)
            copy.rename(self.prefix)

    def _init_prefix(self):
        marker = self.prefix / PREFIX_READY_MARKER
        wanted = self._marker_text()

        def ready():
            return marker.exists() and marker.read_text(encoding="utf-8") == wanted

        if ready():
            return
        self.prefix.mkdir(parents=True, exist_ok=True)
        with open(self.build_dir / PREFIX_LOCK_NAME, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if ready():
                return
            if not marker.exists():
                self.run(["wineboot", "-i"], timeout=300, check=True, capture=False)
                self.wine("reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio", "/t",
                          "REG_SZ", "/d", "", "/f", check=True)
            # Also over a prefix that an earlier version made with other fonts.
            replacements, copies = font_setup()
            for face, font in replacements:
                self.wine("reg", "add", FONT_REPLACEMENTS_KEY, "/v", face, "/t", "REG_SZ",
                          "/d", font, "/f", check=True)
            for font_file in copies:
                shutil.copyfile(font_file, self.prefix / "drive_c" / "windows" / "Fonts" /
                                font_file.name)
            marker.write_text(wanted, encoding="utf-8")

    def _keep_server(self):
        # Refused only when a server already runs for this prefix (for example under
        # tools/wine_session.sh); then that one is shared.
        self.prefix.mkdir(parents=True, exist_ok=True)
        self.run(["wineserver", "-p"], timeout=30, capture=False)
        if (self.prefix / PREFIX_READY_MARKER).exists():
            # The first Wine process of a server starts the prefix's services; let it be one
            # whose output nobody waits for.
            self.wine("reg", "query", r"HKCU\Software\Wine", timeout=120, capture=False)

    def close(self):
        """Stops everything this session started. Safe to call more than once."""
        if self.closed:
            return
        self.closed = True
        stop_reporting(self.describe)
        if self.server_started:
            # Ends every Wine process of this prefix: the desktop, the program, helpers.
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass
        for process in self.started:
            if process.poll() is None:
                processes.kill(process.pid)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        if self.x_server is not None:
            processes.stop(self.x_server, timeout=10)
        if self.desktop_log is not None:
            self.desktop_log.close()

    # Paths in the prefix.

    def user_name(self):
        return WINE_USER_NAME

    def profile_folder(self):
        """The user's profile folder as the program sees it: C:\\users\\<user>."""
        return "C:\\users\\" + self.user_name()

    def default_save_folder(self):
        return self.profile_folder() + "\\" + SAVE_FOLDER_NAME

    def to_unix(self, windows_path):
        return windows_to_unix(windows_path, self.prefix)

    def to_windows(self, unix_path):
        return unix_to_windows(unix_path, self.prefix)


def marker_text():
    """What the ready marker of a prefix made for this user with these fonts holds."""
    return "".join(line + "\n" for line in [f"user {WINE_USER_NAME}", *font_lines()])


def prefix_is_ready(prefix):
    """Whether the prefix has been made, for this user and with the fonts of FONTS_FILE."""
    marker = Path(prefix) / PREFIX_READY_MARKER
    return marker.exists() and marker.read_text(encoding="utf-8") == marker_text()


_current = None
# Every session of the run, the second ones of tests among them.
_made = []


def current():
    """The one session of this test run, started on first use."""
    global _current
    if _current is None:
        _current = Session()
    return _current


def is_open():
    """Whether the session of this test run has been started and not yet closed."""
    return _current is not None


def close_current():
    """Ends the session of the run and whatever other session a test left open."""
    global _current
    if _current is not None:
        _current.close()
        _current = None
    while _made:
        _made.pop().close()


def _on_signal(signum, _frame):
    close_current()
    # Leave with the conventional status of death by this signal.
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


atexit.register(close_current)
for _sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(_sig, _on_signal)
