#!/usr/bin/env python3
"""Mirelo benchmark: how fast a shot is taken and written, at 1920 x 1080, under Wine.

    python3 bench/run_bench.py --build BUILD_DIR --native-build NATIVE_DIR [--out OUT_DIR]
        [--quick] [--only PART] ...

BUILD_DIR is a Windows (MinGW) build holding mirelo.exe, mirelo_capture_bench.exe,
mirelo_show_picture.exe, mirelo_e2e_helper.exe and png_options_bench.exe; NATIVE_DIR a native
build holding png_options_bench; tools/bench.sh makes both and calls this script. Everything the run
needs is started here and stopped again by its id: an Xvfb on a free display, a Wine prefix under
OUT_DIR (made once, kept for later runs), its wineserver and one Wine virtual desktop. Two fixed
pictures (bench/make_pictures.py) are shown full screen in that desktop in turn, and for each:

  0. the PNG writer's filters, zlib levels and band counts, natively and under Wine;
  1. the steps of one shot, timed one by one in mirelo_capture_bench.exe, the GDI+ PNG save
     beside the program's own PNG writer on the same captures;
  2. the wall time from a hotkey press to the finished file, with the real mirelo.exe;
  3. the shot rate of continuous mode while the hotkey is held, for several intervals and
     encoder thread counts, against the rate asked for;
  4. the peak memory (VmHWM) of mirelo.exe during each of those series.

The table of medians is printed and written to OUT_DIR/bench_results.md. This is a measurement,
not a test: it asserts nothing about times; it stops only when something does not work at all
(no picture on the screen, no file written).
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WIDTH, HEIGHT = 1920, 1080
DESKTOP = f"mirelobench,{WIDTH}x{HEIGHT}"
PICTURES = ("photo", "text")
SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Tarnwick\Mirelo\Settings"
# The program's default hotkey, Ctrl + Shift + F12, set explicitly all the same.
HOTKEY_MODIFIER, HOTKEY_VKEY = 6, 123
HOTKEY_KEYSYMS = ("Control_L", "Shift_L", "F12")
HOTKEY_XDOTOOL = "ctrl+shift+F12"


def log(text):
    print(f"[bench {time.strftime('%H:%M:%S')}] {text}", flush=True)


def win_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class BenchError(Exception):
    pass


def wait_for(condition, timeout, what, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise BenchError(f"timed out waiting for {what}")


class Keyboard:
    """Key presses through the XTest extension, as xdotool makes them, but from this process,
    so that the moment of a press is known to the millisecond."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise BenchError(f"cannot open display {display}")
        # Xvfb repeats a held key. Depending on the server's settings a repeat may arrive as a
        # release followed by a press, which the program's keyboard poll could take for the end
        # of the series; with repeat off a held key reads as held throughout, as it does on a
        # real keyboard.
        self.x11.XAutoRepeatOff(self.dpy)
        self.codes = [self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(k.encode()))
                      for k in HOTKEY_KEYSYMS]
        self.x11.XSync(self.dpy, 0)

    def _send(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)

    def press_hotkey(self):
        """Presses and lets go of the hotkey; returns the wall-clock time (ns) at which the
        X server had the key press."""
        for code in self.codes:
            self._send(code, True)
        self.x11.XSync(self.dpy, 0)
        pressed = time.time_ns()
        # A short tap: in continuous mode it stays one shot even at the shortest interval.
        time.sleep(0.01)
        for code in reversed(self.codes):
            self._send(code, False)
        self.x11.XSync(self.dpy, 0)
        return pressed

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


class WineSession:
    """Xvfb, a Wine prefix with its server, one virtual desktop; stops exactly what it started."""

    def __init__(self, out_dir, build):
        self.out_dir = out_dir
        self.build = build
        self.prefix = out_dir / "wineprefix"
        self.xvfb = None
        self.server_started = False
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.keyboard = None
        self.desktop = None

    def start(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
             "-screen", "0", f"{WIDTH}x{HEIGHT}x24"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise BenchError("Xvfb did not start")
        self.env["DISPLAY"] = f":{number}"
        log(f"Xvfb {WIDTH}x{HEIGHT} on :{number} (pid {self.xvfb.pid})")
        self.server_started = True
        marker = self.prefix / ".mirelo-bench-prefix-ready"
        if not marker.exists():
            log(f"creating the Wine prefix {self.prefix}")
            self.prefix.mkdir(parents=True, exist_ok=True)
            self.wine("wineboot", "-i")
            self.wine("wine", "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio", "/t",
                      "REG_SZ", "/d", "", "/f")
            self.wine("wineserver", "-w")
            marker.touch()
        self.wine("wineserver", "-p")
        # The first program started with /desktop becomes the desktop and stays; started on its
        # own, the later programs' launchers return at once.
        with open(self.out_dir / "wine.log", "ab") as log_file:
            self.desktop = subprocess.Popen(["wine", "explorer", f"/desktop={DESKTOP}"],
                                            env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=log_file, stderr=log_file)
        wait_for(lambda: self.processes("explorer.exe", f"/desktop={DESKTOP}"), 60,
                 "the Wine desktop")
        # A start into the desktop after its last program has ended can hang (bench/README.md):
        # a program of our own stays in it for the whole run, so that every later start comes
        # next to one that still runs.
        keeper_marker = self.out_dir / "keeper.marker"
        keeper_marker.unlink(missing_ok=True)
        self.start_in_desktop(self.build / "mirelo_e2e_helper.exe", "hidden",
                              win_path(keeper_marker))
        wait_for(keeper_marker.exists, 60, "the desktop's keeper program")
        self.keyboard = Keyboard(self.env["DISPLAY"])

    def wine(self, *command, timeout=300):
        # Output goes to a file, not a pipe: wineserver and the desktop live on after the command
        # and would hold a pipe open.
        log_path = self.out_dir / "wine.log"
        with open(log_path, "ab") as log_file:
            start = log_file.tell()
            result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=log_file, stderr=log_file, timeout=timeout)
        if result.returncode != 0:
            with open(log_path, "rb") as log_file:
                log_file.seek(start)
                output = log_file.read().decode(errors="replace")
            raise BenchError(f"{' '.join(command)} failed: {output}")

    def wine_output(self, name, *command, timeout=1800):
        """Runs a Windows console program and returns what it printed (by way of a file: see
        wine())."""
        out_path = self.out_dir / f"{name}.out"
        with open(out_path, "wb") as out_file:
            subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=out_file, stderr=subprocess.DEVNULL, timeout=timeout)
        return out_path.read_text(errors="replace")

    def start_in_desktop(self, exe, *args):
        """Starts a Windows program in the benchmark's desktop; the launcher returns at once."""
        self.wine("wine", "explorer", f"/desktop={DESKTOP}", win_path(exe), *args, timeout=60)

    def processes(self, exe_name, argument=None):
        """Linux ids of this prefix's processes that run the named Windows program (with the
        given first argument)."""
        found = []
        want = f"WINEPREFIX={self.prefix}".encode()
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                argv = (entry / "cmdline").read_bytes().split(b"\0")
                if not argv[0].lower().endswith(exe_name.lower().encode()):
                    continue
                if argument is not None and (len(argv) < 2 or argv[1] != argument.encode()):
                    continue
                if want in (entry / "environ").read_bytes().split(b"\0"):
                    found.append(int(entry.name))
            except OSError:
                continue
        return found

    def stop(self):
        if self.keyboard:
            self.keyboard.close()
        if self.server_started:
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL)
        if self.desktop:
            try:
                self.desktop.wait(30)
            except subprocess.TimeoutExpired:
                self.desktop.kill()
                self.desktop.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()


class ShownPicture:
    """A picture over the whole desktop for the length of a with block."""

    def __init__(self, session, build, picture):
        self.session, self.build, self.picture = session, build, picture
        self.ready = session.out_dir / f"shown-{picture.stem}.ready"

    def __enter__(self):
        self.ready.unlink(missing_ok=True)
        self.session.start_in_desktop(self.build / "mirelo_show_picture.exe", win_path(self.picture),
                                      win_path(self.ready))
        wait_for(self.ready.exists, 60, f"the picture {self.picture.name} on the screen")
        time.sleep(0.3)
        return self

    def __exit__(self, *exc):
        # The program ends itself when its ready file goes.
        self.ready.unlink(missing_ok=True)
        wait_for(lambda: not self.session.processes("mirelo_show_picture.exe"), 30,
                 "the picture to go")


def picture_error(image, picture):
    """Root-mean-square difference of an image from the picture, 0 (same) to 1 (ImageMagick
    compare, normalised)."""
    result = subprocess.run(["compare", "-metric", "RMSE", str(image), str(picture), "null:"],
                            capture_output=True, text=True)
    try:
        return float(result.stderr.split("(")[1].split(")")[0])
    except (IndexError, ValueError):
        raise BenchError(f"cannot compare {image} with {picture}: {result.stderr}")


# A JPEG of the right picture is about 0.01 off; a 40-pixel task bar over it makes 0.07, the
# other picture 0.58.
PICTURE_ERROR_LIMIT = 0.03


def check_shows(image, picture, what):
    error = picture_error(image, picture)
    if error > PICTURE_ERROR_LIMIT:
        raise BenchError(f"{what} does not show {picture.name}: RMS difference {error:.3f}")
    return error


# ---------------------------------------------------------------------------------------------
# 0. The PNG writer's choices.

def parse_options(text, where):
    rows = []
    for line in text.splitlines():
        if line.startswith("error"):
            raise BenchError(f"png_options_bench ({where}): {line}")
        if line.startswith("options "):
            _, filt, level, strategy, bands, ms, size = line.split()
            rows.append(dict(filter=filt, level=int(level), strategy=strategy, bands=int(bands),
                             ms=float(ms), bytes=int(size)))
    if not rows:
        raise BenchError(f"png_options_bench ({where}) printed nothing")
    return rows


def bench_options(session, build, native_build, pictures, repeats):
    """Per picture: {(filter, level, strategy, bands): {native, wine, bytes}}."""
    results = {}
    for picture in pictures:
        log(f"PNG writer options, {picture.stem}: {repeats} writes each, natively and under Wine")
        native = subprocess.run([str(native_build / "png_options_bench"), str(picture),
                                 str(repeats)], capture_output=True, text=True, check=True)
        wine = session.wine_output(f"options-{picture.stem}", win_path(build /
                                   "png_options_bench.exe"), win_path(picture), str(repeats))
        table = {}
        for where, text in (("native", native.stdout), ("wine", wine)):
            for row in parse_options(text, where):
                key = (row["filter"], row["level"], row["strategy"], row["bands"])
                table.setdefault(key, {})[where] = row["ms"]
                table[key]["bytes"] = row["bytes"]
        results[picture.stem] = table
    return results


# ---------------------------------------------------------------------------------------------
# 1. The steps of one shot.

def bench_steps(session, build, pictures, repeats):
    rows = []
    for picture in pictures:
        scratch = session.out_dir / f"steps-{picture.stem}"
        shutil.rmtree(scratch, ignore_errors=True)
        scratch.mkdir(parents=True)
        results = scratch / "rounds.txt"
        with ShownPicture(session, build, picture):
            log(f"steps of one shot, {picture.stem}: {repeats} rounds")
            session.start_in_desktop(build / "mirelo_capture_bench.exe", win_path(results),
                                     str(repeats), win_path(scratch))
            wait_for(results.exists, 60 + repeats * 10, "the capture bench")
        lines = results.read_text().split("\n")
        if lines[0].startswith("error"):
            raise BenchError(f"capture bench: {lines[0]}")
        rounds = [[float(v) for v in line.split()] for line in lines if line.strip()]
        check_shows(scratch / "shot.png", picture, "the capture bench's shot")
        check_shows(scratch / "new.png", picture, "the PNG writer's shot")
        columns = [statistics.median(column) for column in zip(*rounds)]
        rows.append(dict(picture=picture.stem, rounds=len(rounds), capture=columns[0],
                         convert=columns[1], png=columns[2], jpeg=columns[3],
                         png_bytes=columns[4], jpeg_bytes=columns[5], pixels=columns[6],
                         new_png=columns[7], new_png_bytes=columns[8], new_bands=columns[9],
                         bands=dict(zip((1, 2, 4, 8), columns[10:14]))))
    return rows


# ---------------------------------------------------------------------------------------------
# mirelo.exe

class Mirelo:
    """One run of the real program in the desktop, with its settings written before start."""

    def __init__(self, session, build, shots, fmt, continuous, encoder_threads=4, interval=100):
        self.session, self.build, self.shots = session, build, shots
        self.settings = dict(
            HotKeyName="Ctrl + Shift + F12", HotKeyModifier=HOTKEY_MODIFIER,
            HotKeyVKey=HOTKEY_VKEY, ScreenShotRange=0, Continuous=continuous,
            SaveDirectory=win_path(shots), BeepOnSuccess=0, EncoderThreads=encoder_threads,
            ContinuousInerval=interval, NoBeepOnContinuous=1, SSFormat=fmt,
            ShowBalloonOnStartup=0)
        self.pid = None

    def write_settings(self):
        # The key is emptied first, so that nothing of an earlier run stays.
        lines = ["REGEDIT4", "", f"[-{SETTINGS_KEY}]", "", f"[{SETTINGS_KEY}]"]
        for name, value in self.settings.items():
            if isinstance(value, str):
                escaped = value.replace("\\", "\\\\").replace('"', '\\"')
                lines.append(f'"{name}"="{escaped}"')
            else:
                lines.append(f'"{name}"=dword:{value:08x}')
        reg = self.session.out_dir / "settings.reg"
        reg.write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
        self.session.wine("wine", "reg", "import", win_path(reg))

    def __enter__(self):
        if self.session.processes("mirelo.exe"):
            raise BenchError("a mirelo.exe of an earlier run is still there")
        shutil.rmtree(self.shots, ignore_errors=True)
        self.shots.mkdir(parents=True)
        self.write_settings()
        self.session.start_in_desktop(self.build / "mirelo.exe")
        pids = wait_for(lambda: self.session.processes("mirelo.exe"), 60, "mirelo.exe to start")
        self.pid = pids[0]
        return self

    def __exit__(self, *exc):
        if self.pid and Path(f"/proc/{self.pid}").exists():
            os.kill(self.pid, signal.SIGKILL)
            wait_for(lambda: not self.session.processes("mirelo.exe"), 30, "mirelo.exe to end")
        self.pid = None

    def status(self, field):
        """A memory figure of the process in KiB, from /proc/<pid>/status."""
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        raise BenchError(f"no {field} for mirelo.exe")

    def reset_peak_memory(self):
        """Starts VmHWM afresh from the present size; false where the kernel cannot."""
        try:
            Path(f"/proc/{self.pid}/clear_refs").write_text("5")
            return True
        except OSError:
            return False


class Shots:
    """The shot files in the save folder, and which of them are finished."""

    def __init__(self, folder):
        self.folder = folder

    def all(self):
        return {p.name: p for p in self.folder.glob("mlo-*-*.*")
                if p.suffix in (".png", ".jpg")}

    @staticmethod
    def finished(path):
        """A finished file has been stamped with its capture time after the writing: its
        modification time went back to the capture, while the status-change time shows the
        moment of the stamp. While the encoder writes, both are the time of the last write."""
        try:
            st = path.stat()
        except FileNotFoundError:
            return None
        if st.st_mtime_ns < st.st_ctime_ns and st.st_size > 0:
            return st
        return None

    def wait_new(self, known, timeout):
        """Waits for one new finished file; returns (name, stat)."""
        def done():
            for name, path in self.all().items():
                if name not in known:
                    st = self.finished(path)
                    if st:
                        return name, st
            return None
        return wait_for(done, timeout, "a new finished shot file", step=0.002)

    def wait_quiet(self, quiet=1.5, timeout=120):
        """Waits until every file is finished and none came for `quiet` seconds."""
        last_change, last_names = time.monotonic(), None
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            files = self.all()
            names = set(files)
            busy = any(self.finished(p) is None for p in files.values())
            if names != last_names or busy:
                last_change, last_names = time.monotonic(), names
            elif time.monotonic() - last_change >= quiet:
                return files
            time.sleep(0.05)
        raise BenchError("the shots did not come to an end")


def first_shot(session, shots, picture, what):
    """Presses the hotkey until the freshly started program writes a file (it has no other sign
    of being ready), checks that the file shows the picture and waits until all is quiet."""
    for _ in range(20):
        known = set(shots.all())
        session.keyboard.press_hotkey()
        try:
            name, _ = shots.wait_new(known, 3)
        except BenchError:
            continue
        files = shots.wait_quiet()
        check_shows(files[name], picture, what)
        return files
    raise BenchError(f"{what}: no file after 20 presses")


# ---------------------------------------------------------------------------------------------
# 2. Hotkey press to finished file.

def bench_latency(session, build, pictures, presses):
    rows = []
    for fmt, fmt_name in ((0, "PNG"), (1, "JPEG")):
        shots = Shots(session.out_dir / f"latency-{fmt_name.lower()}")
        with Mirelo(session, build, shots.folder, fmt, continuous=0):
            for picture in pictures:
                with ShownPicture(session, build, picture):
                    log(f"hotkey to file, {fmt_name}, {picture.stem}: {presses} presses")
                    first_shot(session, shots, picture, f"mirelo.exe's {fmt_name} shot")
                    captured, written, total = [], [], []
                    for _ in range(presses):
                        known = set(shots.all())
                        pressed = session.keyboard.press_hotkey()
                        _, st = shots.wait_new(known, 30)
                        captured.append((st.st_mtime_ns - pressed) / 1e6)
                        written.append((st.st_ctime_ns - st.st_mtime_ns) / 1e6)
                        total.append((st.st_ctime_ns - pressed) / 1e6)
                        shots.wait_quiet(quiet=0.3)
                rows.append(dict(picture=picture.stem, format=fmt_name, presses=presses,
                                 captured=statistics.median(captured),
                                 written=statistics.median(written),
                                 total=statistics.median(total), low=min(total), high=max(total)))
    return rows


# ---------------------------------------------------------------------------------------------
# 3. and 4. Continuous mode: rate and peak memory.

def hold_hotkey(session, seconds):
    env = session.env
    subprocess.run(["xdotool", "keydown", HOTKEY_XDOTOOL], env=env, check=True)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", HOTKEY_XDOTOOL], env=env, check=True)


def most_saves_at_once(paths):
    """The largest number of files that were being written at the same moment: each file is
    written from its birth (the encoder creating it) to its status change (the time stamp put on
    it at the end)."""
    events = []
    for start in range(0, len(paths), 200):
        chunk = paths[start:start + 200]
        result = subprocess.run(["stat", "-c", "%.9W %.9Z"] + [str(p) for p in chunk],
                                capture_output=True, text=True, check=True)
        for line in result.stdout.split("\n"):
            if line.strip():
                born, stamped = (float(v) for v in line.split())
                if born <= 0:
                    return None  # the file system keeps no birth times
                events += [(born, 1), (stamped, -1)]
    most = current = 0
    # At equal times an end goes before a start.
    for _, step in sorted(events):
        current += step
        most = max(most, current)
    return most


def bench_continuous(session, build, pictures, intervals, thread_counts, hold):
    rows = []
    for picture in pictures:
        for threads in thread_counts:
            for interval in intervals:
                shots = Shots(session.out_dir / f"continuous-{picture.stem}-{threads}-{interval}")
                # A fresh process for every series, so that its memory figures are its own.
                with Mirelo(session, build, shots.folder, 0, continuous=1,
                            encoder_threads=threads, interval=interval) as mirelo, \
                        ShownPicture(session, build, picture):
                    log(f"continuous, {picture.stem}, EncoderThreads {threads}, interval "
                        f"{interval} ms: holding the hotkey {hold} s")
                    before = set(first_shot(session, shots, picture, "a continuous shot"))
                    idle_kib = mirelo.status("VmRSS")
                    fresh_peak = mirelo.reset_peak_memory()
                    hold_hotkey(session, hold)
                    files = shots.wait_quiet()
                    peak_kib = mirelo.status("VmHWM")
                new = sorted(files[n] for n in files if n not in before)
                times = sorted(p.stat().st_mtime_ns for p in new)
                if len(times) < 2:
                    raise BenchError("a held hotkey gave fewer than two shots")
                gaps = [(b - a) / 1e6 for a, b in zip(times, times[1:])]
                span = (times[-1] - times[0]) / 1e9
                rows.append(dict(threads=threads, interval=interval, picture=picture.stem,
                                 shots=len(times), asked=1000 / interval,
                                 reached=(len(times) - 1) / span, gap=statistics.median(gaps),
                                 at_once=most_saves_at_once(new), idle_mib=idle_kib / 1024,
                                 peak_mib=peak_kib / 1024, fresh_peak=fresh_peak))
    return rows


# ---------------------------------------------------------------------------------------------
# The report.

def option_cells(options, key):
    """Native ms, Wine ms and KiB of one case, for every picture."""
    return " | ".join(f"{table[key].get('native', 0):.1f} | {table[key].get('wine', 0):.1f} | "
                      f"{table[key]['bytes'] / 1024:.0f}" for table in options.values())


def report_options(options):
    out = []
    if not options:
        return out
    names = list(options)
    keys = list(next(iter(options.values())))
    out += ["## PNG writer: row filter, zlib level and strategy on one band (png_options_bench)", "",
            "Median ms of a whole write into memory, natively and under Wine, and the file size. "
            "none-or-sub chooses per band by deflating a few of its rows both ways; sub-or-up "
            "per row by the smaller sum of the filtered bytes.", "",
            "| filter | level | strategy | " + " | ".join(
                f"{n} native ms | {n} Wine ms | {n} KiB" for n in names) + " |",
            "|---|---:|---|" + "---:|---:|---:|" * len(names)]
    for key in keys:
        if key[3] != 1:
            continue
        out.append(f"| {key[0]} | {key[1]} | {key[2]} | {option_cells(options, key)} |")
    out.append("")
    # The band series is written with the program's own choice of filter and level.
    chosen = next(k for k in keys if k[3] != 1)[:3]
    band_keys = sorted((k for k in keys if k[:3] == chosen), key=lambda k: k[3])
    out += ["## PNG writer: bands side by side, the program's filter and level (png_options_bench)",
            "", "| bands | " + " | ".join(f"{n} native ms | {n} Wine ms | {n} KiB" for n in names)
            + " |", "|---:|" + "---:|---:|---:|" * len(names)]
    for key in band_keys:
        out.append(f"| {key[3]} | {option_cells(options, key)} |")
    out.append("")
    return out


def report(options, steps, latency, continuous, settings):
    out = ["# Mirelo benchmark", ""]
    out.append(f"{WIDTH} x {HEIGHT}, Wine {settings['wine']}, {settings['cpus']} CPUs, load "
               f"average {settings['load_before']:.1f} before and {settings['load_after']:.1f} "
               f"after the run. Medians; the machine is shared, so compare figures of one run.")
    out.append("")
    out += report_options(options)
    if steps:
        out += ["## Steps of one shot (mirelo_capture_bench.exe, ms)", "",
                "| picture | rounds | CaptureDesktop | to 24 bits (GDI+ bitmap + BitBlt) | save PNG "
                "| save JPEG | PNG size | JPEG size |",
                "|---|---:|---:|---:|---:|---:|---:|---:|"]
        for r in steps:
            out.append(f"| {r['picture']} | {r['rounds']} | {r['capture']:.1f} | {r['convert']:.1f} "
                       f"| {r['png']:.1f} | {r['jpeg']:.1f} | {r['png_bytes'] / 1024:.0f} KiB "
                       f"| {r['jpeg_bytes'] / 1024:.0f} KiB |")
        out.append("")
        out += ["## PNG: the program's writer beside the GDI+ save it replaces (same captures, ms)",
                "", "GDI+: the 24-bit GDI+ bitmap and its PNG save, as encoder jobs made PNG "
                "files before. Writer: the pixels by GetDIBits, then the PNG writer into a file "
                "on the bands an encoder job alone would use.", "",
                "| picture | GDI+ bitmap + save | GetDIBits + writer | writer / GDI+ "
                "| bands | GDI+ size | writer size | size writer / GDI+ |",
                "|---|---:|---:|---:|---:|---:|---:|---:|"]
        for r in steps:
            gdiplus = r["convert"] + r["png"]
            new = r["pixels"] + r["new_png"]
            out.append(f"| {r['picture']} | {gdiplus:.1f} | {new:.1f} | {new / gdiplus:.2f} "
                       f"| {r['new_bands']:.0f} | {r['png_bytes'] / 1024:.0f} KiB "
                       f"| {r['new_png_bytes'] / 1024:.0f} KiB "
                       f"| {r['new_png_bytes'] / r['png_bytes']:.2f} |")
        out.append("")
        out += ["## PNG writer on fixed band counts, one image (mirelo_capture_bench.exe, ms)", "",
                "| picture | 1 band | 2 bands | 4 bands | 8 bands |", "|---|---:|---:|---:|---:|"]
        for r in steps:
            out.append(f"| {r['picture']} | " + " | ".join(
                f"{r['bands'][b]:.1f}" for b in (1, 2, 4, 8)) + " |")
        out.append("")
    if latency:
        out += ["## Hotkey press to finished file (mirelo.exe, single shots, ms)", "",
                "press → captured: until the capture time the program stamps on the file; "
                "captured → written: conversion, encoding, writing and the stamp.", "",
                "| picture | format | presses | press → captured | captured → written "
                "| press → file | min … max |",
                "|---|---|---:|---:|---:|---:|---:|"]
        for r in latency:
            out.append(f"| {r['picture']} | {r['format']} | {r['presses']} | {r['captured']:.0f} "
                       f"| {r['written']:.0f} | {r['total']:.0f} | {r['low']:.0f} … {r['high']:.0f} |")
        out.append("")
    if continuous:
        out += [f"## Continuous mode, PNG, hotkey held {settings['hold']} s (mirelo.exe)", "",
                "A fresh mirelo.exe for each series. Rate from the capture times stamped on the "
                "files; files written at once from each file's birth and final time stamp; "
                "memory from /proc/<pid>/status of mirelo.exe: resident size before the series "
                "and its peak (VmHWM) during it.",
                "",
                "| picture | EncoderThreads | interval ms | shots | asked /s | reached /s "
                "| reached / asked | median gap ms | most files written at once "
                "| RSS before MiB | peak MiB | peak − before MiB |",
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        for r in continuous:
            mark = "" if r["fresh_peak"] else " (since start)"
            at_once = "?" if r["at_once"] is None else r["at_once"]
            out.append(f"| {r['picture']} | {r['threads']} | {r['interval']} | {r['shots']} "
                       f"| {r['asked']:.1f} | {r['reached']:.1f} | {r['reached'] / r['asked']:.2f} "
                       f"| {r['gap']:.0f} | {at_once} | {r['idle_mib']:.0f} "
                       f"| {r['peak_mib']:.0f}{mark} | {r['peak_mib'] - r['idle_mib']:.0f} |")
        out.append("")
        out.append(f"One {WIDTH} x {HEIGHT} image is {WIDTH * HEIGHT * 4 / 2**20:.1f} MiB in the "
                   f"screen's 32-bit format and {WIDTH * HEIGHT * 3 / 2**20:.1f} MiB as a 24-bit "
                   f"bitmap.")
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, required=True, help="Windows build folder")
    parser.add_argument("--native-build", type=Path, required=True, help="native build folder")
    parser.add_argument("--out", type=Path, default=ROOT / "build" / "bench")
    parser.add_argument("--quick", action="store_true",
                        help="a short trial: 5 rounds, 5 presses, 3 s holds")
    parser.add_argument("--repeats", type=int, help="rounds of the step timings (25)")
    parser.add_argument("--presses", type=int, help="hotkey presses per picture and format (20)")
    parser.add_argument("--hold", type=float, help="seconds the hotkey is held per series (10)")
    parser.add_argument("--only", choices=("options", "steps", "latency", "continuous"),
                        action="append",
                        help="run only this part (may be given more than once)")
    args = parser.parse_args()
    build, out_dir = args.build.resolve(), args.out.resolve()
    native_build = args.native_build.resolve()
    for exe in ("mirelo.exe", "mirelo_capture_bench.exe", "mirelo_show_picture.exe",
                "mirelo_e2e_helper.exe", "png_options_bench.exe"):
        if not (build / exe).exists():
            sys.exit(f"{build / exe} is missing: build the Windows tree first (tools/bench.sh)")
    if not (native_build / "png_options_bench").exists():
        sys.exit(f"{native_build / 'png_options_bench'} is missing: build it first (tools/bench.sh)")
    only = set(args.only or ("options", "steps", "latency", "continuous"))
    repeats, presses, hold = (5, 5, 3) if args.quick else (25, 20, 10)
    repeats, presses, hold = args.repeats or repeats, args.presses or presses, args.hold or hold

    out_dir.mkdir(parents=True, exist_ok=True)
    pictures_dir = out_dir / "pictures"
    log("drawing the pictures")
    subprocess.run([sys.executable, str(ROOT / "bench" / "make_pictures.py"), str(pictures_dir),
                    str(WIDTH), str(HEIGHT)], check=True)
    pictures = [pictures_dir / f"{name}.bmp" for name in PICTURES]

    settings = dict(cpus=os.cpu_count(), load_before=os.getloadavg()[0], hold=hold,
                    wine=subprocess.run(["wine", "--version"], capture_output=True,
                                        text=True).stdout.strip())
    session = WineSession(out_dir, build)
    # A signal ends the run through the finally below, which stops what was started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    steps = latency = continuous = []
    options = {}
    try:
        session.start()
        if "options" in only:
            # Fewer writes than the other steps: the table has many cases, each a whole image.
            options = bench_options(session, build, native_build, pictures, max(3, repeats // 3))
        if "steps" in only:
            steps = bench_steps(session, build, pictures, repeats)
        if "latency" in only:
            latency = bench_latency(session, build, pictures, presses)
        if "continuous" in only:
            continuous = bench_continuous(session, build, pictures, (30, 100, 250), (1, 4), hold)
    except (BenchError, subprocess.SubprocessError) as error:
        sys.exit(f"bench: {error}")
    finally:
        session.stop()
    settings["load_after"] = os.getloadavg()[0]
    text = report(options, steps, latency, continuous, settings)
    (out_dir / "bench_results.md").write_text(text, encoding="utf-8")
    print(text)
    log(f"written to {out_dir / 'bench_results.md'}")


if __name__ == "__main__":
    main()
