"""End-to-end test harness: the real mirelo.exe in a Wine virtual desktop on a private Xvfb.

Tests drive the program only as a user would (keys, mouse, the tray icon) and judge it from
outside (registry values, files, pictures of the screen). Python 3 standard library only; the
outside tools are Xvfb, Wine, xdotool and ImageMagick (`import`, `convert`).

Environment variables:
    MIRELO_BUILD_DIR          the Windows build folder (default: build/windows under the work
                              tree). The Wine prefix is MIRELO_BUILD_DIR/wineprefix, shared with
                              tools/wine_session.sh (same ready marker and lock file).
    MIRELO_EXE                the program to test (default: MIRELO_BUILD_DIR/mirelo.exe).
    MIRELO_DIST_DIR           the products of tools/package.sh, which the install tests run
                              (default: build/dist under the work tree).
    MIRELO_E2E_ARTIFACTS      where a failing test leaves a picture of the screen
                              (default: MIRELO_BUILD_DIR/e2e-artifacts).
    MIRELO_E2E_TIMEOUT_SCALE  factor for every wait, for slow machines (default: 1).

One `Session` per test run (`session()`): an Xvfb on a free display (Xvfb chooses it itself with
-displayfd), the prefix (created once, then reused) and its wineserver kept alive with
`wineserver -p`. Everything it starts is stopped by pid and with `wineserver -k` for this prefix
when the run ends, also on failure, SIGINT, SIGTERM and SIGHUP.

Tests derive from `MireloTestCase`: before each test no Mirelo runs, HKCU\\Software\\Tarnwick is
gone and the default save folder is empty; afterwards every program left in the virtual desktop
is killed (the next test gets a fresh desktop), and a failing test leaves a screenshot. `self.mirelo` starts and stops the program,
`self.session` reads and writes the registry, `self.screen` presses keys, moves the mouse, takes
pictures and finds the tray icon.
"""

import atexit
import fcntl
import getpass
import importlib.util
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]

DESKTOP_NAME = "mirelo"
SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
DESKTOP_ARG = f"/desktop={DESKTOP_NAME},{SCREEN_WIDTH}x{SCREEN_HEIGHT}"

COMPANY_KEY = r"HKCU\Software\Tarnwick"
APP_KEY = COMPANY_KEY + r"\Mirelo"
SETTINGS_KEY = APP_KEY + r"\Settings"
SAVE_FOLDER_NAME = "Mirelo画像"

# Same marker and lock as tools/wine_session.sh, so that either one may create the prefix. The
# marker holds the font set-up that was made (FONTS_FILE without its comments).
PREFIX_READY_MARKER = ".mirelo-prefix-ready"
PREFIX_LOCK_NAME = ".wineprefix.lock"
FONTS_FILE = REPO_ROOT / "tools" / "wine_fonts.txt"
FONT_REPLACEMENTS_KEY = r"HKCU\Software\Wine\Fonts\Replacements"
# Off: Wine's mono and gecko installers (a new prefix would offer them), and the menu builder,
# which would copy the Start-menu shortcuts that the installer makes into the desktop menus of
# the Linux user.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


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


def build_dir():
    return Path(os.environ.get("MIRELO_BUILD_DIR", REPO_ROOT / "build" / "windows")).resolve()


def exe_path():
    return Path(os.environ.get("MIRELO_EXE", build_dir() / "mirelo.exe")).resolve()


def helper_exe():
    """The small Windows program of the tests (tests/e2e/helpers), built with mirelo.exe."""
    path = build_dir() / "mirelo_e2e_helper.exe"
    if not path.exists():
        raise FileNotFoundError(f"{path} is missing: build the Windows build first")
    return path


def dist_dir():
    return Path(os.environ.get("MIRELO_DIST_DIR", REPO_ROOT / "build" / "dist")).resolve()


def dist_product(pattern):
    """The one product of tools/package.sh whose name matches the glob, e.g. "*-setup.exe"."""
    found = sorted(dist_dir().glob(pattern))
    if len(found) != 1:
        raise FileNotFoundError(f"expected one {pattern} in {dist_dir()}, found {len(found)}: "
                                "run tools/package.sh first")
    return found[0]


def artifacts_dir():
    return Path(os.environ.get("MIRELO_E2E_ARTIFACTS", build_dir() / "e2e-artifacts"))


def scaled(seconds):
    return seconds * float(os.environ.get("MIRELO_E2E_TIMEOUT_SCALE", "1"))


class WaitTimeout(AssertionError):
    """A condition did not come true in time; a test failure, not an error of the harness."""


def wait_for(predicate, timeout=10.0, interval=0.1, message="condition"):
    """Polls predicate until it returns a true value, which is returned; raises WaitTimeout."""
    deadline = time.monotonic() + scaled(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"timed out waiting for {message}")
        time.sleep(interval)


def wait_for_files(folder, pattern="*", count=1, timeout=10.0):
    """Waits until `folder` holds at least `count` files matching the glob; returns them sorted.

    The program renames a shot to its name only once it is written, so a file that is there is
    whole.
    """
    folder = Path(folder)

    def ready():
        if not folder.is_dir():
            return None
        found = [path for path in sorted(folder.glob(pattern)) if path.is_file()]
        return found if len(found) >= count else None

    return wait_for(ready, timeout, 0.2, f"{count} file(s) {pattern} in {folder}")


# --- Processes ------------------------------------------------------------------------------


def _read_proc(pid, name):
    try:
        return Path(f"/proc/{pid}/{name}").read_bytes()
    except OSError:
        return b""


def _process_environment(pid):
    env = {}
    for item in _read_proc(pid, "environ").split(b"\0"):
        key, sep, value = item.partition(b"=")
        if sep:
            env[key.decode(errors="replace")] = value.decode(errors="replace")
    return env


def _process_args(pid):
    return [a.decode(errors="replace") for a in _read_proc(pid, "cmdline").split(b"\0") if a]


def _is_zombie(pid):
    stat = _read_proc(pid, "stat").decode(errors="replace")
    # The state follows the command name, which is in parentheses and may contain spaces.
    return stat[stat.rfind(")") + 2 : stat.rfind(")") + 3] in ("Z", "X", "")


def _pid_alive(pid):
    return Path(f"/proc/{pid}").exists() and not _is_zombie(pid)


def _windows_base_name(arg):
    return re.split(r"[\\/]", arg)[-1].lower()


def _kill(pid, sig=signal.SIGKILL):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


# --- Pictures of the screen ------------------------------------------------------------------


class Image:
    """An RGB picture: rows top first, `pixel(x, y)` -> (r, g, b)."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data  # width * height * 3 bytes, row by row

    @classmethod
    def from_ppm(cls, blob):
        # P6 header: magic, width, height, maxval, separated by white space, with # comments.
        tokens = []
        pos = 0
        while len(tokens) < 4:
            while blob[pos : pos + 1].isspace():
                pos += 1
            if blob[pos : pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            start = pos
            while not blob[pos : pos + 1].isspace():
                pos += 1
            tokens.append(blob[start:pos])
        pos += 1  # the single white space before the raster
        if tokens[0] != b"P6" or tokens[3] != b"255":
            raise ValueError(f"expected an 8-bit binary PPM, got {tokens[0]!r} {tokens[3]!r}")
        width, height = int(tokens[1]), int(tokens[2])
        data = blob[pos : pos + width * height * 3]
        if len(data) != width * height * 3:
            raise ValueError("truncated PPM raster")
        return cls(width, height, data)

    @classmethod
    def decode(cls, blob, kind):
        """The picture in the bytes of a `kind` file ('png', 'jpg'), or None unless the whole
        of it decodes: every warning counts, a file cut short among them."""
        result = subprocess.run(["convert", "-regard-warnings", f"{kind}:-", "-depth", "8",
                                 "ppm:-"], input=blob, capture_output=True)
        return cls.from_ppm(result.stdout) if result.returncode == 0 else None

    @classmethod
    def load(cls, path):
        """Reads any picture ImageMagick knows (PNG, JPEG, ...), converted to 8-bit RGB."""
        blob = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        return cls.from_ppm(blob)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        return [tuple(self.data[i : i + 3]) for i in range((y * self.width + x0) * 3,
                                                            (y * self.width + x1) * 3, 3)]

    def crop(self, left, top, right, bottom):
        rows = [self.data[(y * self.width + left) * 3 : (y * self.width + right) * 3]
                for y in range(top, bottom)]
        return Image(right - left, bottom - top, b"".join(rows))

    def blanked(self, rect):
        """A copy with the pixels inside rect (left, top, right, bottom) made black."""
        left, top, right, bottom = rect
        data = bytearray(self.data)
        for y in range(max(top, 0), min(bottom, self.height)):
            start = (y * self.width + max(left, 0)) * 3
            end = (y * self.width + min(right, self.width)) * 3
            data[start:end] = bytes(end - start)
        return Image(self.width, self.height, bytes(data))

    def count(self, colour, rect=None):
        """Number of pixels of exactly `colour` inside rect (left, top, right, bottom)."""
        left, top, right, bottom = rect or (0, 0, self.width, self.height)
        needle = bytes(colour)
        n = 0
        for y in range(top, bottom):
            line = self.data[(y * self.width + left) * 3 : (y * self.width + right) * 3]
            n += sum(1 for i in range(0, len(line), 3) if line[i : i + 3] == needle)
        return n

    def find(self, template, region=None):
        """Top-left corners where `template` (rows of (r, g, b)) appears pixel for pixel."""
        th, tw = len(template), len(template[0])
        left, top, right, bottom = region or (0, 0, self.width, self.height)
        right, bottom = min(right, self.width), min(bottom, self.height)
        rows = [b"".join(bytes(p) for p in r) for r in template]
        hits = []
        for y in range(top, bottom - th + 1):
            base = y * self.width * 3
            line = self.data[base + left * 3 : base + right * 3]
            start = 0
            while True:
                i = line.find(rows[0], start)
                if i < 0:
                    break
                start = i + 1
                if i % 3:
                    continue
                x = left + i // 3
                if x + tw > right:
                    break
                if all(self.data[((y + j) * self.width + x) * 3 :
                                 ((y + j) * self.width + x + tw) * 3] == rows[j]
                       for j in range(1, th)):
                    hits.append((x, y))
        return hits

    def save_png(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        subprocess.run(["convert", "ppm:-", f"png:{path}"], input=header + self.data,
                       check=True)


def _load_resource_module():
    module_spec = importlib.util.spec_from_file_location(
        "make_resources", REPO_ROOT / "tools" / "make_resources.py")
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


_resources = None


def tray_icon_template(name):
    """The 16 x 16 pixels of a tray icon exactly as the build draws it ('tray_normal', ...)."""
    global _resources
    if _resources is None:
        _resources = _load_resource_module()
    return _resources.tray_icon_pixels(name)


TRAY_ICON_NAMES = ("tray_normal", "tray_saved", "tray_error")
# The virtual desktop's taskbar runs along the bottom edge; its notification area is at the
# right end.
TRAY_SEARCH_REGION = (SCREEN_WIDTH - 400, SCREEN_HEIGHT - 48, SCREEN_WIDTH, SCREEN_HEIGHT)


# --- Registry export files --------------------------------------------------------------------


def parse_reg_export(text):
    """{key path: {value name: value}} from the text of `reg export`.

    REG_SZ -> str, REG_DWORD -> int (unsigned; see signed32), REG_BINARY -> bytes, other
    types -> ('hex(N)', bytes).
    The default value has the name ''.
    """
    keys = {}
    current = None
    lines = text.replace("\r\n", "\n").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and i < len(lines):  # hex data continues on the next line
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
            continue
        if current is None or not line or line.startswith(";"):
            continue
        if line.startswith("@="):
            name, rest = "", line[2:]
        elif line.startswith('"'):
            j = 1
            name = ""
            while line[j] != '"':
                if line[j] == "\\":
                    j += 1
                name += line[j]
                j += 1
            rest = line[j + 2 :]  # past the closing quote and '='
        else:
            continue
        current[name] = _parse_reg_data(rest)
    return keys


def signed32(value):
    """A REG_DWORD as the program reads it into a signed 32-bit integer."""
    return value - (1 << 32) if value >= 1 << 31 else value


def _parse_reg_data(rest):
    if rest.startswith('"'):
        out = ""
        j = 1
        while j < len(rest) and rest[j] != '"':
            if rest[j] == "\\" and j + 1 < len(rest):
                j += 1
                out += {"n": "\n", "0": "\0"}.get(rest[j], rest[j])
            else:
                out += rest[j]
            j += 1
        return out
    if rest.startswith("dword:"):
        return int(rest[6:], 16)
    if rest.startswith("hex:"):
        return bytes(int(b, 16) for b in rest[4:].split(",") if b)
    m = re.match(r"(hex\([0-9a-fA-F]+\)):(.*)", rest)
    if m:
        return (m.group(1), bytes(int(b, 16) for b in m.group(2).split(",") if b))
    return rest


# --- The session ------------------------------------------------------------------------------


class Session:
    """Xvfb, the Wine prefix and its server for one test run; see the module docstring."""

    def __init__(self, build=None):
        self.build_dir = Path(build or build_dir())
        self.prefix = self.build_dir / "wineprefix"
        self.xvfb = None
        self.display = None
        self.server_started = False
        self.started = []  # every subprocess.Popen this session made, in order
        self.closed = False
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": "-all",
            # A new prefix would otherwise offer to install Mono and Gecko.
            "WINEDLLOVERRIDES": DLL_OVERRIDES,
            # Wine decodes command-line arguments in the Unix locale: ours are UTF-8.
            "LC_ALL": "C.UTF-8",
        })
        self.env.pop("DISPLAY", None)
        try:
            self._start_xvfb()
            self.env["DISPLAY"] = self.display
            self.server_started = True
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
            _kill(process.pid)
            process.wait()
            raise WaitTimeout(f"{args[:3]} did not finish")
        result = subprocess.CompletedProcess(args, process.returncode, out, err)
        if check and result.returncode != 0:
            detail = err.decode(errors="replace") if err else ""
            raise RuntimeError(f"{args} failed ({result.returncode}): {detail}")
        return result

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
            if pid == os.getpid() or not _pid_alive(pid):
                continue
            if self.xvfb is not None and pid == self.xvfb.pid:
                found.append((pid, _process_args(pid)))
            elif _process_environment(pid).get("WINEPREFIX") == str(self.prefix):
                found.append((pid, _process_args(pid)))
        return found

    def windows_processes(self, exe_name):
        """Pids of live Wine processes of this prefix whose program file is `exe_name`."""
        name = exe_name.lower()
        return [pid for pid, args in self.prefix_processes()
                if args and _windows_base_name(args[0]) == name]

    # The prefix's own services, which live as long as its server.
    SERVICE_PROGRAMS = ("services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
                        "rpcss.exe")

    def _is_service(self, pid, args):
        if self.xvfb is not None and pid == self.xvfb.pid:
            return True
        if not args:
            return True
        name = _windows_base_name(args[0])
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
            _kill(pid)
        wait_for(lambda: not self.desktop_programs(), timeout, 0.1,
                 message="the desktop's programs to end")
        for process in self.started:
            if process is not self.xvfb and process.poll() is None:
                try:
                    process.wait(timeout=scaled(5))
                except subprocess.TimeoutExpired:
                    pass

    # Start and stop.

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                 "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + scaled(30)
            # Xvfb writes the display number and a newline once it accepts clients.
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise RuntimeError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before reporting its display")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _init_prefix(self):
        marker = self.prefix / PREFIX_READY_MARKER
        wanted = "".join(line + "\n" for line in font_lines())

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
                _kill(process.pid)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        if self.xvfb is not None and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()

    # Registry.

    def key_exists(self, key):
        return self.wine("reg", "query", key).returncode == 0

    def reg_export(self, key):
        """{value name: value} of one key (not its subkeys); None when the key does not exist.

        Goes through `reg export`, which writes UTF-16, so Japanese texts come back exactly
        (`reg query` prints them as '?').
        """
        with tempfile.TemporaryDirectory() as tmp:
            target = Path(tmp) / "export.reg"
            # Wine's reg wants a Windows path for the file; Z: is the Unix root.
            result = self.wine("reg", "export", key, unix_to_windows(target, self.prefix), "/y")
            if result.returncode != 0 or not target.exists():
                return None
            text = target.read_bytes().decode("utf-16")
        wanted = key.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1).lower()
        for name, values in parse_reg_export(text.lstrip("\ufeff")).items():
            if name.lower() == wanted:
                return values
        return {}

    def reg_value(self, key, name):
        """One value (see parse_reg_export for the types), or None when it is not there."""
        values = self.reg_export(key)
        return None if values is None else values.get(name)

    def settings(self):
        """The program's stored settings, {name: value}; None when the key does not exist."""
        return self.reg_export(SETTINGS_KEY)

    def reg_add(self, key, name, value, kind=None):
        """Writes one value. int -> REG_DWORD (negative numbers as their 32-bit pattern),
        str -> REG_SZ, bytes -> REG_BINARY; `kind` overrides the type (e.g. 'REG_QWORD')."""
        if isinstance(value, bytes):
            kind, data = kind or "REG_BINARY", value.hex()
        elif isinstance(value, int):
            kind = kind or "REG_DWORD"
            # reg add takes DWORDs unsigned: -1 is written as 4294967295.
            data = str(value & 0xFFFFFFFF if kind == "REG_DWORD" else value)
        else:
            kind, data = kind or "REG_SZ", value
        self.wine("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f", check=True)

    def reg_add_setting(self, name, value, kind=None):
        self.reg_add(SETTINGS_KEY, name, value, kind)

    def reg_delete_key(self, key):
        self.wine("reg", "delete", key, "/f")

    def reset_program_key(self):
        """Removes everything the program stores: HKCU\\Software\\Tarnwick."""
        self.reg_delete_key(COMPANY_KEY)
        if self.key_exists(COMPANY_KEY):
            raise RuntimeError(f"could not delete {COMPANY_KEY}")

    # Paths in the prefix.

    def user_name(self):
        users = self.prefix / "drive_c" / "users"
        names = [p.name for p in users.iterdir() if p.is_dir() and p.name != "Public"] \
            if users.is_dir() else []
        return names[0] if len(names) == 1 else getpass.getuser()

    def profile_folder(self):
        """The user's profile folder as the program sees it: C:\\users\\<user>."""
        return "C:\\users\\" + self.user_name()

    def default_save_folder(self):
        return self.profile_folder() + "\\" + SAVE_FOLDER_NAME

    def to_unix(self, windows_path):
        return windows_to_unix(windows_path, self.prefix)

    def to_windows(self, unix_path):
        return unix_to_windows(unix_path, self.prefix)


def windows_to_unix(windows_path, prefix):
    """C:\\a\\b -> <prefix>/drive_c/a/b; Z:\\a -> /a (Wine maps Z: to the Unix root)."""
    m = re.match(r"^([A-Za-z]):[\\/]?(.*)$", windows_path)
    if not m:
        raise ValueError(f"not an absolute Windows path: {windows_path!r}")
    drive, rest = m.group(1).lower(), m.group(2)
    parts = [p for p in re.split(r"[\\/]", rest) if p]
    if drive == "c":
        return Path(prefix, "drive_c", *parts)
    if drive == "z":
        return Path("/", *parts)
    raise ValueError(f"drive {drive.upper()}: is not mapped by the harness")


def unix_to_windows(unix_path, prefix):
    """The inverse of windows_to_unix: paths under <prefix>/drive_c get C:, the rest Z:."""
    path = Path(unix_path).resolve() if Path(unix_path).exists() else Path(unix_path).absolute()
    drive_c = Path(prefix, "drive_c").resolve()
    try:
        rest = path.relative_to(drive_c)
        return "C:\\" + "\\".join(rest.parts)
    except ValueError:
        return "Z:\\" + "\\".join(path.parts[1:])


# --- The program ------------------------------------------------------------------------------


class Mirelo:
    """Starts mirelo.exe in the virtual desktop and stops it again."""

    EXE_NAME = "mirelo.exe"

    def __init__(self, session, exe=None):
        self.session = session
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
                if DESKTOP_ARG in args and _windows_base_name(args[0]) == "explorer.exe"]

    def launch(self):
        """Starts the program in the virtual desktop (creating the desktop if needed) and
        returns at once."""
        if not self.exe.is_file():
            raise FileNotFoundError(f"{self.exe} does not exist; build it first")
        self.launcher = self.session.spawn(["wine", "explorer", DESKTOP_ARG, str(self.exe)])
        return self.launcher

    def start(self, timeout=30):
        """Starts the program and waits until it is up: its process runs and it has read its
        settings (the Settings key exists, which loading them creates)."""
        self.launch()
        wait_for(self.is_running, timeout, message="mirelo.exe to run")
        wait_for(lambda: self.session.key_exists(SETTINGS_KEY), timeout, 0.3,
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
        return self.session.spawn(["wine", "explorer", DESKTOP_ARG, *command])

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
            _kill(pid)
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


# --- Keyboard, mouse and screen ---------------------------------------------------------------


class Screen:
    """xdotool and ImageMagick on the session's display."""

    def __init__(self, session):
        self.session = session

    def _xdotool(self, *args):
        self.session.run(["xdotool", *args], timeout=30, check=True)

    def key(self, *combos):
        """Presses and lets go of each combination, e.g. key('ctrl+shift+F12')."""
        self._xdotool("key", "--clearmodifiers", *combos)

    def key_under_pointer(self, *combos):
        """Like key(), for the window under the pointer. When a Wine window that had the X focus
        goes, Wine hands the X focus to the taskbar, whose process then gets the keys; giving the
        focus to the root window first sends them to the pointer again."""
        if not hasattr(self, "_root_window"):
            info = self.session.run(["xwininfo", "-root"], check=True).stdout.decode()
            self._root_window = re.search(r"Window id: (0x[0-9a-fA-F]+)", info).group(1)
        self._xdotool("windowfocus", self._root_window)
        self.key(*combos)

    def key_down(self, combo):
        self._xdotool("keydown", combo)

    def key_up(self, combo):
        self._xdotool("keyup", combo)

    def type_text(self, text):
        """Types ASCII text into the window under the pointer."""
        self._xdotool("type", "--delay", "30", text)

    def move(self, x, y):
        self._xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, x=None, y=None, button=1, repeat=1):
        if x is not None:
            self.move(x, y)
            time.sleep(0.2)  # Wine needs the motion before the press to aim the click
        self._xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))

    def double_click(self, x=None, y=None, button=1):
        self.click(x, y, button, repeat=2)

    def right_click(self, x=None, y=None):
        self.click(x, y, button=3)

    def mouse_down(self, button=1):
        self._xdotool("mousedown", str(button))

    def mouse_up(self, button=1):
        self._xdotool("mouseup", str(button))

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

    def pointer(self):
        out = self.session.run(["xdotool", "getmouselocation", "--shell"], check=True).stdout
        values = dict(line.split("=", 1) for line in out.decode().split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def screenshot(self, save_as=None):
        """A picture of the whole screen (the root window); also saved as PNG when asked."""
        blob = self.session.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                                check=True).stdout
        image = Image.from_ppm(blob)
        if save_as is not None:
            image.save_png(save_as)
        return image

    def find_tray_icon(self, image=None, names=TRAY_ICON_NAMES):
        """(name, left, top) of the program's tray icon in the taskbar, or None."""
        image = image or self.screenshot()
        for name in names:
            hits = image.find(tray_icon_template(name), TRAY_SEARCH_REGION)
            if hits:
                return (name, *hits[0])
        return None

    def wait_for_tray_icon(self, names=TRAY_ICON_NAMES, timeout=15):
        """Waits until one of the named tray icons shows; returns (name, left, top)."""
        return wait_for(lambda: self.find_tray_icon(names=names), timeout, 0.25,
                        f"tray icon {'/'.join(names)}")

    def tray_icon_centre(self, names=TRAY_ICON_NAMES, timeout=15):
        _, left, top = self.wait_for_tray_icon(names, timeout)
        return left + 8, top + 8


# --- Session lifetime and the test base class -------------------------------------------------

_session = None


def session():
    """The one session of this test run, started on first use."""
    global _session
    if _session is None:
        _session = Session()
    return _session


def close_session():
    global _session
    if _session is not None:
        _session.close()
        _session = None


def _on_signal(signum, _frame):
    close_session()
    # Leave with the conventional status of death by this signal.
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


atexit.register(close_session)
for _sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(_sig, _on_signal)


class MireloTestCase(unittest.TestCase):
    """Base class: a clean program state before each test, clean-up after it."""

    @classmethod
    def setUpClass(cls):
        cls.session = session()
        cls.mirelo = Mirelo(cls.session)
        cls.screen = Screen(cls.session)

    def setUp(self):
        # A program left by an earlier test would own the single-instance event and the hotkey;
        # a helper left in the desktop would keep the desktop from closing.
        self.session.end_desktop_programs()
        self.session.reset_program_key()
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
        if failed and _session is not None:
            try:
                folder = artifacts_dir()
                folder.mkdir(parents=True, exist_ok=True)
                path = folder / f"{self.id()}.png"
                self.screen.screenshot(save_as=path)
                print(f"\n  screen at failure: {path}", file=sys.stderr)
            except Exception as error:  # the picture is a help, never a second failure
                print(f"\n  no screenshot: {error}", file=sys.stderr)
        return super().doCleanups()
