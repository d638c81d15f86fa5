#!/usr/bin/env python3
"""Mirelo benchmark: how fast a shot is taken and written, at 1920 x 1080, under Wine, beside
the tools a user might take instead.

    python3 bench/run_bench.py --build BUILD_DIR --native-build NATIVE_DIR [--out OUT_DIR]
        [--size WxH] [--quick] [--only PART] [--series LIST] ...

BUILD_DIR is a Windows (MinGW) build holding mirelo.exe, mirelo_capture_bench.exe,
mirelo_show_picture.exe, mirelo_e2e_helper.exe, png_options_bench.exe and
mirelo_overlay_bench.exe; NATIVE_DIR a native
build holding png_options_bench; tools/bench.sh makes both and calls this script. Everything the run
needs is started here and stopped again by its id: an Xvfb on a free display, a Wine prefix under
OUT_DIR (made once, kept for later runs), its wineserver and one Wine virtual desktop. Two fixed
pictures (bench/make_pictures.py) are shown full screen in that desktop in turn, and for each:

  0. the PNG writer's filters, zlib levels and band counts, natively and under Wine;
  1. the steps of one shot, timed one by one in mirelo_capture_bench.exe, the GDI+ PNG and JPEG
     saves beside the program's own writers on the same captures, with the quality and
     subsampling that GDI+'s JPEG files carry and the JPEG writer's sizes at several of them;
  2. the wall time from a hotkey press to the finished file, with the real mirelo.exe;
  3. the shot rate of continuous mode while the hotkey is held, for several intervals, formats
     and encoder thread counts, against the rate asked for;
  4. the peak memory (VmHWM) of mirelo.exe during each of those series;
  5. the peers on the same screen: scrot (PNG, and JPEG at quality 75) and ffmpeg's x11grab
     (one PNG frame, and bursts of PNG and JPEG frames at 33/s for 5 s), as whole-process wall
     times and burst rates, set beside 2. and 3.;
  6. the region overlay: press → overlay shown and a drag's move → frame, polled from the
     screen, beside a desktop shot's press → captured; its steps one by one
     (mirelo_overlay_bench.exe), before and now; the memory of region shots;
  7. the memory of a held series with the clipboard on, beside the same series with it off;
  8. afterwards, on Xorg with one dummy output per monitor and without a virtual desktop: press
     to captured of the desktop shot and press → overlay shown (as in 6.) on three 3840 x 2160
     monitors side by side, beside one.

--size draws the pictures and runs Xvfb and the desktop at another size (3840x2160); the
series of continuous mode are then PNG at 30 and 100 ms with EncoderThreads 4, unless --series
names others.

The table of medians is printed and written to OUT_DIR/bench_results.md. This is a measurement,
not a test: it asserts nothing about times; it stops only when something does not work at all
(no picture on the screen, no file written).
"""
import argparse
import contextlib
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
# Continuous series: (format, EncoderThreads, interval ms).
SERIES_1080P = tuple(("PNG", threads, interval) for threads in (1, 4)
                     for interval in (30, 100, 250)) + (("JPEG", 1, 30), ("JPEG", 4, 30))
SERIES_OTHER_SIZES = (("PNG", 4, 30), ("PNG", 4, 100))
FORMATS = {"PNG": 0, "JPEG": 1}


def set_size(width, height):
    global WIDTH, HEIGHT, DESKTOP
    WIDTH, HEIGHT = width, height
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
        self.prepare_prefix()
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

    def prepare_prefix(self):
        """Makes the prefix the first time and keeps its server for the run."""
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
        rounds = [[float(v) for v in line.split()] for line in lines
                  if line.strip() and not line[0].isalpha()]
        sizes = {(int(q), int(sub)): int(size) for _, q, sub, size in
                 (line.split() for line in lines if line.startswith("jpeg-size "))}
        check_shows(scratch / "shot.png", picture, "the capture bench's shot")
        check_shows(scratch / "new.png", picture, "the PNG writer's shot")
        check_shows(scratch / "new.jpg", picture, "the JPEG writer's shot")
        columns = [statistics.median(column) for column in zip(*rounds)]
        rows.append(dict(picture=picture.stem, rounds=len(rounds), capture=columns[0],
                         convert=columns[1], png=columns[2], jpeg=columns[3],
                         png_bytes=columns[4], jpeg_bytes=columns[5], pixels=columns[6],
                         new_png=columns[7], new_png_bytes=columns[8], new_bands=columns[9],
                         bands=dict(zip((1, 2, 4, 8), columns[10:14])), new_jpeg=columns[14],
                         new_jpeg_bytes=columns[15],
                         jpeg_bands=dict(zip((1, 2, 4, 8), columns[16:20])), jpeg_sizes=sizes,
                         gdiplus_jpeg=jpeg_settings((scratch / "shot.jpg").read_bytes())))
    return rows


# The example quantisation tables of the JPEG standard (ITU-T T.81, Annex K), in the zigzag
# order of a DQT segment, which libjpeg scales for its quality scale.
STANDARD_TABLES_ZIGZAG = (
    (16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49, 35,
     37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109,
     81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99),
    (17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99,
     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99),
)


def scaled_table(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return tuple(min(max((v * scale + 50) // 100, 1), 255) for v in table)


def jpeg_settings(blob):
    """What a JPEG file carries: the quality on libjpeg's scale whose tables come nearest to its
    own, with the number of the 128 entries that differ from them, and the subsampling of its
    colour, as "4:2:0"."""
    tables, sampling, at = {}, None, 2
    while at + 4 <= len(blob) and blob[at] == 0xFF:
        marker, length = blob[at + 1], int.from_bytes(blob[at + 2:at + 4], "big")
        data = blob[at + 4:at + 2 + length]
        if marker == 0xDB:
            for i in range(0, len(data) - 64, 65):
                if data[i] >> 4 == 0:  # 8-bit entries
                    tables[data[i] & 15] = tuple(data[i + 1:i + 65])
        elif marker in (0xC0, 0xC1, 0xC2) and len(data) >= 6 + 3 * data[5]:
            factors = [data[7 + 3 * c] for c in range(data[5])]
            sampling = {(0x11, 0x11): "4:4:4", (0x21, 0x11): "4:2:2",
                        (0x22, 0x11): "4:2:0"}.get((factors[0], max(factors[1:], default=0)),
                                                   "/".join(f"{f:02x}" for f in factors))
        elif marker == 0xDA:
            break
        at += 2 + length

    def differing(quality):
        return sum(a != b for k in (0, 1)
                   for a, b in zip(tables.get(k, ()), scaled_table(STANDARD_TABLES_ZIGZAG[k],
                                                                   quality)))
    quality = min(range(1, 101), key=differing) if 0 in tables and 1 in tables else None
    return dict(quality=quality, differing=differing(quality) if quality else None,
                sampling=sampling)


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

    def minor_faults(self):
        """Page faults of the process so far that needed no disk (/proc/<pid>/stat): mostly
        memory new to it, met at its first write."""
        fields = Path(f"/proc/{self.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[7])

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
        with Mirelo(session, build, shots.folder, fmt, continuous=0) as mirelo:
            for picture in pictures:
                with ShownPicture(session, build, picture):
                    log(f"hotkey to file, {fmt_name}, {picture.stem}: {presses} presses")
                    first_shot(session, shots, picture, f"mirelo.exe's {fmt_name} shot")
                    captured, written, total = [], [], []
                    faults_before = mirelo.minor_faults()
                    for _ in range(presses):
                        known = set(shots.all())
                        pressed = session.keyboard.press_hotkey()
                        _, st = shots.wait_new(known, 30)
                        captured.append((st.st_mtime_ns - pressed) / 1e6)
                        written.append((st.st_ctime_ns - st.st_mtime_ns) / 1e6)
                        total.append((st.st_ctime_ns - pressed) / 1e6)
                        shots.wait_quiet(quiet=0.3)
                    faults = (mirelo.minor_faults() - faults_before) / presses
                rows.append(dict(picture=picture.stem, format=fmt_name, presses=presses,
                                 faults=faults,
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


def bench_continuous(session, build, pictures, series, hold):
    rows = []
    for picture in pictures:
        for fmt_name, threads, interval in series:
            shots = Shots(session.out_dir / f"continuous-{picture.stem}-{fmt_name.lower()}-"
                          f"{threads}-{interval}")
            # A fresh process for every series, so that its memory figures are its own.
            with Mirelo(session, build, shots.folder, FORMATS[fmt_name], continuous=1,
                        encoder_threads=threads, interval=interval) as mirelo, \
                    ShownPicture(session, build, picture):
                log(f"continuous, {fmt_name}, {picture.stem}, EncoderThreads {threads}, "
                    f"interval {interval} ms: holding the hotkey {hold} s")
                before = set(first_shot(session, shots, picture, "a continuous shot"))
                idle_kib = mirelo.status("VmRSS")
                fresh_peak = mirelo.reset_peak_memory()
                faults_before = mirelo.minor_faults()
                hold_hotkey(session, hold)
                files = shots.wait_quiet()
                peak_kib = mirelo.status("VmHWM")
                after_kib = mirelo.status("VmRSS")
                faults = mirelo.minor_faults() - faults_before
            new = sorted(files[n] for n in files if n not in before)
            times = sorted(p.stat().st_mtime_ns for p in new)
            if len(times) < 2:
                raise BenchError("a held hotkey gave fewer than two shots")
            gaps = [(b - a) / 1e6 for a, b in zip(times, times[1:])]
            span = (times[-1] - times[0]) / 1e9
            rows.append(dict(format=fmt_name, threads=threads, interval=interval,
                             picture=picture.stem, shots=len(times), asked=1000 / interval,
                             reached=(len(times) - 1) / span, gap=statistics.median(gaps),
                             at_once=most_saves_at_once(new), idle_mib=idle_kib / 1024,
                             peak_mib=peak_kib / 1024, fresh_peak=fresh_peak,
                             after_mib=after_kib / 1024, faults=faults / len(new)))
    return rows


# ---------------------------------------------------------------------------------------------
# 6. The region overlay: its steps, press → overlay shown, a drag's response and its memory,
# beside a desktop shot's press → captured in the same run.

RANGE_ASK_EACH_TIME = 3
# How far the shown value may be from the blend of half mid-grey (GDI+ rounds its own way).
DARKENED_TOLERANCE = 2
# A telling point is one whose darkened value is far from its own: the blend moves a channel by
# about half its distance from 128.
TELLING_DISTANCE = 24
# Where the drag of the response row draws, as parts of the screen: its anchor, and the frame's
# height; the pointer then moves right in steps of DRAG_STEP pixels.
DRAG_ANCHOR = (0.2, 0.2)
DRAG_HEIGHT = 120
DRAG_STEP = 16
DRAG_MOVES = 20
# The frame is dotted: a stretch of its right edge this tall holds red wherever it stands.
FRAME_PROBE = 60
RED = (255, 0, 0)
# The steps of mirelo_overlay_bench.exe, in their order, and the ways it takes them.
OVERLAY_STEPS = ("capture", "darkened", "window", "paint")
OVERLAY_WAYS = ("before", "now")


def darkened(value):
    return (value * 127 + 128 * 128) / 255


class XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ScreenProbe:
    """The screen's pixels read, and the pointer and keys moved, from this process through Xlib
    and XTest, so that what the program shows is seen within a millisecond of its coming and
    every input's moment is known after XSync."""

    Z_PIXMAP = 2
    ALL_PLANES = 0xFFFFFFFF
    REVERT_TO_PARENT = 2

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise BenchError(f"cannot open display {display}")
        self.root = x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def area(self, x, y, width, height):
        """The pixels of a rectangle, row by row, as (red, green, blue)."""
        image = self.x11.XGetImage(self.dpy, self.root, x, y, width, height, self.ALL_PLANES,
                                   self.Z_PIXMAP)
        if not image:
            raise BenchError(f"cannot read the screen at ({x}, {y})")
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise BenchError(f"the screen has {info.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(info.data, info.bytes_per_line * height)
        finally:
            self.x11.XDestroyImage(image)
        stride = info.bytes_per_line
        return [[(raw[r * stride + 4 * c + 2], raw[r * stride + 4 * c + 1], raw[r * stride + 4 * c])
                 for c in range(width)] for r in range(height)]

    def pixel(self, x, y):
        return self.area(x, y, 1, 1)[0][0]

    def _sync(self):
        self.x11.XSync(self.dpy, 0)
        return time.time_ns()

    def keys(self, keysyms, down):
        """Presses (or lets go of) the keys; returns the moment the server had them."""
        codes = [self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(k.encode()))
                 for k in keysyms]
        for code in (codes if down else reversed(codes)):
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        return self._sync()

    def tap(self, keysym):
        """Presses and lets go of a key for the window under the pointer. When a Wine window
        that had the X focus goes, Wine hands it to the taskbar; with the focus on the root
        window the keys go to the pointer's window again."""
        self.x11.XSetInputFocus(self.dpy, self.root, self.REVERT_TO_PARENT, 0)
        self.keys([keysym], True)
        time.sleep(0.01)
        self.keys([keysym], False)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        return self._sync()

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        return self._sync()


def poll_until(condition, timeout, what):
    """Polls as fast as the condition can be read; returns the moment (ns) it held."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return time.time_ns()
    raise BenchError(f"timed out waiting for {what}")


def telling_points(probe, size=None):
    """Four points in the four quarters of the screen (of `size`, the bench's screen unless
    given) whose darkened value is far from their own, above the guide text at the bottom. They
    are read only while no frame is drawn. Returns [(x, y, (r, g, b))]."""
    width, height = size or (WIDTH, HEIGHT)
    points = []
    for qx, qy in ((0, 0), (1, 0), (0, 1), (1, 1)):
        found = None
        for fy in (0.1, 0.2, 0.3, 0.4):
            for fx in (0.15, 0.25, 0.35, 0.45):
                x, y = int(width * (qx * 0.5 + fx)), int(height * (qy * 0.4 + fy))
                value = probe.pixel(x, y)
                if max(abs(v - 128) for v in value) >= TELLING_DISTANCE:
                    found = (x, y, value)
                    break
            if found:
                break
        if not found:
            raise BenchError("the picture has no point whose darkening would show")
        points.append(found)
    return points


def shows_darkened(probe, points):
    return all(all(abs(s - darkened(o)) <= DARKENED_TOLERANCE
                   for s, o in zip(probe.pixel(x, y), value)) for x, y, value in points)


def shows_undarkened(probe, points):
    return all(probe.pixel(x, y) == value for x, y, value in points)


def open_overlay(session, probe, points):
    """Presses the hotkey and waits for the darkened desktop; returns ms from press to shown."""
    pressed = probe.keys(HOTKEY_KEYSYMS, True)
    shown = poll_until(lambda: shows_darkened(probe, points), 10, "the overlay to show")
    probe.keys(HOTKEY_KEYSYMS, False)
    return (shown - pressed) / 1e6


def close_overlay(probe, points):
    probe.tap("Escape")
    poll_until(lambda: shows_undarkened(probe, points), 10, "the overlay to close")


def drag_responses(probe):
    """A drag on the open overlay: after the first move, each move of the pointer to the right
    until the frame's right edge stands at the pointer's column. Returns the ms of each move."""
    left, top = int(WIDTH * DRAG_ANCHOR[0]), int(HEIGHT * DRAG_ANCHOR[1])
    bottom = top + DRAG_HEIGHT
    probe.move(left, top)
    time.sleep(0.05)
    probe.button(True)
    time.sleep(0.02)

    def framed(x):
        column = probe.area(x, top + 10, 1, FRAME_PROBE)
        return any(row[0] == RED for row in column)

    x = left + 40
    probe.move(x, bottom)
    poll_until(lambda: framed(x), 10, "the frame of the drag")
    responses = []
    for _ in range(DRAG_MOVES):
        x += DRAG_STEP
        if framed(x):
            raise BenchError(f"red in column {x} before the frame could be there")
        moved = probe.move(x, bottom)
        seen = poll_until(lambda: framed(x), 10, "the frame to follow the pointer")
        responses.append((seen - moved) / 1e6)
    probe.button(False)
    return responses


def desktop_captures(session, build, picture, shots, presses, what="mirelo.exe's desktop shot",
                     timeout=30):
    """press → captured of single desktop shots (PNG), as in 2., in this run: from a press of
    the hotkey to the capture time that the shot's file carries, in ms."""
    captured = []
    with Mirelo(session, build, shots.folder, 0, continuous=0):
        first_shot(session, shots, picture, what)
        for _ in range(presses):
            known = set(shots.all())
            pressed = session.keyboard.press_hotkey()
            _, st = shots.wait_new(known, timeout)
            captured.append((st.st_mtime_ns - pressed) / 1e6)
            shots.wait_quiet(quiet=0.3)
    return captured


def ask_each_time(session, build, shots):
    mirelo = Mirelo(session, build, shots.folder, 0, continuous=0)
    mirelo.settings["ScreenShotRange"] = RANGE_ASK_EACH_TIME
    return mirelo


# Makes glibc on Wine's Unix side give freed large buffers back at once (bench/README.md).
GLIBC_RETURNS_FREED = {"MALLOC_MMAP_THRESHOLD_": "131072"}


@contextlib.contextmanager
def added_environment(session, environment):
    """The programs started meanwhile get these variables as well."""
    saved = dict(session.env)
    session.env.update(environment)
    try:
        yield
    finally:
        session.env.clear()
        session.env.update(saved)


def overlay_memory(session, build, probe, points, shots, rounds, environment=None):
    """Resident size of a fresh mirelo.exe before its first press and after each region shot
    (press, drag, Enter, file written), in KiB. `environment` is added to the program's."""
    sizes = []
    left, top = int(WIDTH * DRAG_ANCHOR[0]), int(HEIGHT * DRAG_ANCHOR[1])
    with added_environment(session, environment or {}), \
            ask_each_time(session, build, shots) as mirelo:
        given = Path(f"/proc/{mirelo.pid}/environ").read_bytes().split(b"\0")
        for name, value in (environment or {}).items():
            if f"{name}={value}".encode() not in given:
                raise BenchError(f"mirelo.exe did not get {name}")
        # The program has no sign of being ready but its tray icon; give it its start.
        time.sleep(3)
        sizes.append(resident(mirelo))
        for _ in range(rounds):
            known = set(shots.all())
            probe.move(WIDTH // 2, HEIGHT // 2)
            open_overlay(session, probe, points)
            probe.move(left, top)
            time.sleep(0.05)
            probe.button(True)
            probe.move(left + 400, top + 300)
            time.sleep(0.05)
            probe.button(False)
            time.sleep(0.1)
            probe.tap("Return")
            shots.wait_new(known, 30)
            shots.wait_quiet(quiet=0.5)
            poll_until(lambda: shows_undarkened(probe, points), 10, "the overlay to close")
            sizes.append(resident(mirelo))
    return sizes


RESIDENT_PARTS = ("VmRSS", "RssAnon", "RssFile", "RssShmem")


def resident(mirelo):
    """The resident size and its parts (anonymous memory, mapped files, shared memory), KiB."""
    return {part: mirelo.status(part) for part in RESIDENT_PARTS}


def overlay_steps(session, build, picture, repeats):
    results = session.out_dir / f"overlay-steps-{picture.stem}.txt"
    results.unlink(missing_ok=True)
    session.start_in_desktop(build / "mirelo_overlay_bench.exe", win_path(results), str(repeats))
    wait_for(results.exists, 60 + repeats * 10, "the overlay bench")
    lines = results.read_text().split("\n")
    if lines[0].startswith("error"):
        raise BenchError(f"overlay bench: {lines[0]}")
    steps = {}
    for line in lines:
        if line.startswith("step "):
            _, name, ms = line.split()
            steps.setdefault(name, []).append(float(ms))
    return {name: statistics.median(values) for name, values in steps.items()}


def bench_overlay(session, build, pictures, presses, repeats):
    rows = []
    probe = ScreenProbe(session.env["DISPLAY"])
    try:
        for picture in pictures:
            folder = session.out_dir / f"overlay-{picture.stem}"
            shots = Shots(folder)
            with ShownPicture(session, build, picture):
                log(f"overlay, {picture.stem}: its steps, {repeats} rounds")
                steps = overlay_steps(session, build, picture, repeats)
                log(f"overlay, {picture.stem}: desktop shots, {presses} presses")
                captured = desktop_captures(session, build, picture, shots, presses)
                points = telling_points(probe)
                log(f"overlay, {picture.stem}: {presses} openings, {DRAG_MOVES} moves of a drag")
                responses = []
                shown = overlay_openings(session, build, shots, probe, points, presses,
                                         (WIDTH // 2, HEIGHT // 2),
                                         lambda: responses.extend(drag_responses(probe)))
                memory = overlay_memory(session, build, probe, points, shots, 3)
                memory_returned = overlay_memory(session, build, probe, points, shots, 3,
                                                 GLIBC_RETURNS_FREED)
            rows.append(dict(picture=picture.stem, presses=presses, steps=steps,
                             captured=statistics.median(captured),
                             shown=statistics.median(shown), shown_low=min(shown),
                             shown_high=max(shown), response=statistics.median(responses),
                             response_high=max(responses), memory=memory,
                             memory_returned=memory_returned))
    finally:
        probe.close()
    return rows


def overlay_openings(session, build, shots, probe, points, presses, pointer, on_first=None):
    """press → overlay shown, in ms, of each of `presses` openings of the overlay by a fresh
    mirelo.exe in the ask-each-time range, the pointer at `pointer` (X coordinates) before each
    press; `on_first()` runs while the first one is open."""
    shown = []
    with ask_each_time(session, build, shots):
        probe.move(*pointer)
        # The first press: the program has no other sign of being ready.
        wait_for(lambda: try_open(session, probe, points), 60, "a first overlay")
        close_overlay(probe, points)
        for index in range(presses):
            time.sleep(0.3)
            probe.move(*pointer)
            shown.append(open_overlay(session, probe, points))
            if index == 0 and on_first:
                on_first()
            close_overlay(probe, points)
    return shown


def try_open(session, probe, points):
    try:
        open_overlay(session, probe, points)
        return True
    except BenchError:
        probe.keys(HOTKEY_KEYSYMS, False)
        return False


def report_overlay(rows):
    if not rows:
        return []
    image_kib = WIDTH * HEIGHT * 4 / 1024
    out = ["## The region overlay (mirelo.exe in the ask-each-time range, ms)", "",
           "press → overlay shown: from the hotkey press through XTest to the moment four "
           "points of the screen, one in each quarter, hold the desktop blended half and half "
           "with mid-grey (polled from the X root window). A drag's response: from a pointer "
           f"move through XTest ({DRAG_STEP} pixels to the right, {DRAG_MOVES} moves) to the "
           "frame's right edge at the pointer's column on the screen. press → captured: single "
           "desktop shots in the same run, as in the table of hotkey press to finished file.", "",
           "| picture | presses | press → captured | press → overlay shown | min … max "
           "| shown / captured | drag move → frame | slowest move |",
           "|---|---:|---:|---:|---:|---:|---:|---:|"]
    for r in rows:
        out.append(f"| {r['picture']} | {r['presses']} | {r['captured']:.1f} | {r['shown']:.1f} "
                   f"| {r['shown_low']:.1f} … {r['shown_high']:.1f} "
                   f"| {r['shown'] / r['captured']:.2f} × | {r['response']:.1f} "
                   f"| {r['response_high']:.1f} |")
    out.append("")
    out += ["## The overlay's steps, one by one (mirelo_overlay_bench.exe, ms)", "",
            "before: the overlay's opening as it was, each step new on every open (a new "
            "capture, a new darkened copy through GDI+'s translucent fill, a new window, its "
            "first paint). now: the capture into the memory of the last one, the window made "
            "once and shown, the first paint dimming the frozen picture band by band on its "
            "way to the window; the dimming alone is timed as darkened, and is in the paint, "
            "so it is left out of the sum.", "",
            "| picture | way | " + " | ".join(OVERLAY_STEPS) + " | sum |",
            "|---|---|" + "---:|" * (len(OVERLAY_STEPS) + 1)]
    for r in rows:
        for way in OVERLAY_WAYS:
            times = [r["steps"].get(f"{way}.{step}") for step in OVERLAY_STEPS]
            if all(t is None for t in times):
                continue
            counted = [t for step, t in zip(OVERLAY_STEPS, times)
                       if t is not None and not (way == "now" and step == "darkened")]
            out.append(f"| {r['picture']} | {way} | " + " | ".join(
                "–" if t is None else f"{t:.1f}" for t in times) + f" | {sum(counted):.1f} |")
    out.append("")
    out += ["## Memory of region shots (mirelo.exe, VmRSS in MiB)", "",
            "A fresh mirelo.exe: before its first press, then after each region shot (press, "
            "drag, Enter, the file written), and the growth in desktop images "
            f"({image_kib / 1024:.1f} MiB each).", "",
            "| picture | glibc | part | before | after 1st | after 2nd | after 3rd "
            "| growth after 3rd, images |",
            "|---|---|---|---:|---:|---:|---:|---:|"]
    for r in rows:
        for glibc, sizes in (("as it runs", r["memory"]),
                             ("MALLOC_MMAP_THRESHOLD_=131072", r["memory_returned"])):
            for part in RESIDENT_PARTS:
                m = [size[part] for size in sizes]
                out.append(f"| {r['picture']} | {glibc} | {part} | "
                           + " | ".join(f"{v / 1024:.1f}" for v in m)
                           + f" | {(m[-1] - m[0]) / image_kib:.2f} |")
    out.append("")
    return out


# ---------------------------------------------------------------------------------------------
# 7. Memory of a held series with the clipboard on, beside the same series with it off.

CLIPBOARD_SERIES = ("PNG", 4, 30)


def bench_clipboard_series(session, build, pictures, hold):
    rows = []
    fmt_name, threads, interval = CLIPBOARD_SERIES
    for picture in pictures:
        for clipboard in (0, 1):
            shots = Shots(session.out_dir / f"clipboard-{picture.stem}-{clipboard}")
            mirelo = Mirelo(session, build, shots.folder, FORMATS[fmt_name], continuous=1,
                            encoder_threads=threads, interval=interval)
            mirelo.settings["CopyToClipboard"] = clipboard
            with mirelo, ShownPicture(session, build, picture):
                log(f"clipboard {'on' if clipboard else 'off'}, {picture.stem}: holding the "
                    f"hotkey {hold} s")
                before = set(first_shot(session, shots, picture, "a continuous shot"))
                # The first shot's clipboard copy is there before and after: it is the last
                # series' newest either way.
                time.sleep(1)
                idle = resident(mirelo)
                fresh_peak = mirelo.reset_peak_memory()
                hold_hotkey(session, hold)
                files = shots.wait_quiet()
                time.sleep(1)
                peak, after = mirelo.status("VmHWM"), resident(mirelo)
            newest = max((files[n] for n in files if n not in before),
                         key=lambda p: p.stat().st_mtime_ns)
            rows.append(dict(picture=picture.stem, clipboard=clipboard, fresh_peak=fresh_peak,
                             shots=len(files) - len(before), idle=idle, peak=peak, after=after,
                             newest_bytes=newest.stat().st_size))
    return rows


def report_clipboard_series(rows):
    if not rows:
        return []
    fmt_name, threads, interval = CLIPBOARD_SERIES
    image_mib = WIDTH * HEIGHT * 4 / 2**20
    out = [f"## A held series with the clipboard on and off ({fmt_name}, {threads} encoders, "
           f"{interval} ms; mirelo.exe, MiB)", "",
           "A fresh mirelo.exe for each series. Resident size (and its anonymous part) before "
           "the series, its peak during it and the size once the last file is written and "
           f"the clipboard has the newest shot. One image is {image_mib:.1f} MiB.", "",
           "| picture | clipboard | shots | newest file | RSS before | peak | RSS after "
           "| after − before | RssAnon before | RssAnon after |",
           "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in rows:
        mark = "" if r["fresh_peak"] else " (since start)"
        out.append(f"| {r['picture']} | {'on' if r['clipboard'] else 'off'} | {r['shots']} "
                   f"| {r['newest_bytes'] / 2**20:.1f} | {r['idle']['VmRSS'] / 1024:.1f} "
                   f"| {r['peak'] / 1024:.1f}{mark} | {r['after']['VmRSS'] / 1024:.1f} "
                   f"| {(r['after']['VmRSS'] - r['idle']['VmRSS']) / 1024:.1f} "
                   f"| {r['idle']['RssAnon'] / 1024:.1f} | {r['after']['RssAnon'] / 1024:.1f} |")
    out.append("")
    return out


# ---------------------------------------------------------------------------------------------
# 5. The peers: the tools a user might take instead, on the same screen.

SCROT_JPEG_QUALITY = 75
BURST_RATE = 33
BURST_SECONDS = 5
# ffmpeg's JPEG scale (2 finest … 31) has no counterpart of libjpeg's quality; 3 gives the
# photograph about the size that quality 75 gives it.
FFMPEG_JPEG_QSCALE = 3


def ffmpeg_grab(session, rate):
    return ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "x11grab",
            "-draw_mouse", "0", "-framerate", str(rate), "-video_size", f"{WIDTH}x{HEIGHT}",
            "-i", session.env["DISPLAY"]]


def ffmpeg_jpeg_output():
    return ["-c:v", "mjpeg", "-q:v", str(FFMPEG_JPEG_QSCALE), "-pix_fmt", "yuvj420p"]


def run_timed(session, command):
    """The whole process's wall time in ms."""
    start = time.monotonic_ns()
    result = subprocess.run(command, env=session.env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = (time.monotonic_ns() - start) / 1e6
    if result.returncode != 0:
        raise BenchError(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return elapsed


def bench_peers(session, build, pictures, runs):
    """Per picture: single shots {tool: (median ms, bytes)} and bursts {format: (frames, rate,
    bytes)}."""
    rows = []
    for picture in pictures:
        scratch = session.out_dir / f"peers-{picture.stem}"
        shutil.rmtree(scratch, ignore_errors=True)
        scratch.mkdir(parents=True)
        singles = {
            "scrot PNG": (["scrot", "-o", str(scratch / "scrot.png")], scratch / "scrot.png"),
            "scrot JPEG": (["scrot", "-o", "-q", str(SCROT_JPEG_QUALITY),
                            str(scratch / "scrot.jpg")], scratch / "scrot.jpg"),
            "ffmpeg PNG": (ffmpeg_grab(session, BURST_RATE) + [
                "-frames:v", "1", "-y", str(scratch / "ffmpeg.png")], scratch / "ffmpeg.png"),
        }
        # A peer that is not installed is left out of the table.
        singles = {tool: what for tool, what in singles.items() if shutil.which(what[0][0])}
        row = dict(picture=picture.stem, single={}, burst={})
        with ShownPicture(session, build, picture):
            for tool, (command, path) in singles.items():
                log(f"peers, {picture.stem}: {tool}, {runs} runs")
                run_timed(session, command)  # not counted: it loads the program from disk
                times = [run_timed(session, command) for _ in range(runs)]
                check_shows(path, picture, tool)
                row["single"][tool] = (statistics.median(times), path.stat().st_size)
            for fmt_name, extension, output in (("PNG", "png", []),
                                                ("JPEG", "jpg", ffmpeg_jpeg_output())):
                log(f"peers, {picture.stem}: ffmpeg {fmt_name} burst, {BURST_RATE}/s for "
                    f"{BURST_SECONDS} s")
                folder = scratch / f"burst-{extension}"
                folder.mkdir()
                run_timed(session, ffmpeg_grab(session, BURST_RATE) + output + [
                    "-t", str(BURST_SECONDS), str(folder / f"frame-%04d.{extension}")])
                frames = sorted(folder.iterdir())
                if len(frames) < 2:
                    raise BenchError(f"ffmpeg's {fmt_name} burst wrote {len(frames)} frames")
                check_shows(frames[-1], picture, f"ffmpeg's {fmt_name} burst")
                times = sorted(f.stat().st_mtime_ns for f in frames)
                rate = (len(times) - 1) / ((times[-1] - times[0]) / 1e9)
                sizes = [f.stat().st_size for f in frames]
                row["burst"][fmt_name] = (len(frames), rate, statistics.median(sizes))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------------------------
# 6. Several monitors: Xorg with the dummy video driver, one output per monitor, and Wine without
# a virtual desktop (a virtual desktop is always one monitor), as tests/e2e/harness does.

sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import make_pictures  # noqa: E402  (beside this file)
from harness.monitors import Layout, Monitor, centre  # noqa: E402  (needs the path above)

# Drawn by make_pictures.photo at the size of each layout's virtual screen.
MONITORS_PICTURE = "photo"
MONITOR_LAYOUTS = (
    ("three 3840 x 2160 side by side", Layout("three-4k", [
        Monitor(0, 0, 3840, 2160), Monitor(3840, 0, 3840, 2160), Monitor(-3840, 0, 3840, 2160)])),
    ("one 3840 x 2160", Layout("one-4k", [Monitor(0, 0, 3840, 2160)])),
)


class MonitorsSession(WineSession):
    """The bench's prefix on a desktop of several monitors: Xorg with one dummy output per
    monitor of the layout, and programs run on the desktop itself; stops exactly what it
    started, the X server by its id."""

    def __init__(self, out_dir, build, layout):
        super().__init__(out_dir, build)
        self.layout = layout
        self.programs = []

    def start(self):
        config = self.out_dir / f"xorg-{self.layout.name}.conf"
        config.write_text(self.layout.xorg_config(), encoding="ascii")
        read_fd, write_fd = os.pipe()
        # Xorg, like Xvfb, takes the first free display number and reports it.
        self.xvfb = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_fd), "-config", str(config), "-noreset",
             "-nolisten", "tcp", "-logfile", str(config.with_suffix(".log")), "-novtswitch",
             "-sharevts"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise BenchError(f"Xorg did not start: see {config.with_suffix('.log')}")
        self.env["DISPLAY"] = f":{number}"
        outputs = len(self.layout.monitors)
        wait_for(lambda: subprocess.run(["xrandr", "--query"], env=self.env, capture_output=True,
                                        text=True).stdout.count(" connected") == outputs, 30,
                 f"the {outputs} outputs of Xorg")
        log(f"Xorg {' + '.join(f'{m.width}x{m.height}' for m in self.layout.monitors)} on "
            f":{number} (pid {self.xvfb.pid})")
        self.server_started = True
        self.prepare_prefix()
        self.keyboard = Keyboard(self.env["DISPLAY"])

    def start_in_desktop(self, exe, *args):
        """Starts a Windows program on the desktop; returns at once."""
        with open(self.out_dir / "wine.log", "ab") as log_file:
            self.programs.append(subprocess.Popen(["wine", win_path(exe), *args], env=self.env,
                                                  stdin=subprocess.DEVNULL, stdout=log_file,
                                                  stderr=log_file))

    def stop(self):
        super().stop()
        for program in self.programs:
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()


def monitors_picture(pictures_dir, layout):
    """The picture over the layout's whole virtual screen, drawn once per run."""
    width, height = layout.screen_size
    folder = pictures_dir / f"{width}x{height}"
    path = folder / f"{MONITORS_PICTURE}.bmp"
    if not path.exists():
        log(f"drawing the {MONITORS_PICTURE} picture at {width} x {height}")
        folder.mkdir(parents=True, exist_ok=True)
        path.write_bytes(make_pictures.photo(width, height))
    return path


def spread(times):
    return dict(median=statistics.median(times), low=min(times), high=max(times))


def monitors_shots(session):
    return Shots(session.out_dir / f"monitors-{session.layout.name}")


def press_to_captured(session, build, picture, presses):
    """Median, lowest and highest time in ms from a press of the hotkey to the capture time
    that the desktop shot's file carries."""
    return spread(desktop_captures(session, build, picture, monitors_shots(session), presses,
                                   f"the desktop shot on {session.layout.name}", timeout=60))


def press_to_overlay_shown(session, build, picture, presses):
    """Median, lowest and highest time in ms from a press of the hotkey, the mouse at the
    primary monitor's centre, to the region overlay's darkened desktop at four points of the
    whole virtual screen, as in 6."""
    probe = ScreenProbe(session.env["DISPLAY"])
    try:
        points = telling_points(probe, session.layout.screen_size)
        pointer = session.layout.to_x(centre(session.layout.primary.rect))
        return spread(overlay_openings(session, build, monitors_shots(session), probe, points,
                                       presses, pointer))
    finally:
        probe.close()


# What is measured on each layout: (name, function(session, build, picture, presses) ->
# dict(median, low, high) in ms).
MONITOR_MEASURES = (("press → captured, desktop shot", press_to_captured),
                    ("press → overlay shown, region overlay", press_to_overlay_shown))


def bench_monitors(out_dir, build, pictures_dir, presses):
    """Each measure on each layout of MONITOR_LAYOUTS, one session per layout, the picture
    shown over all its monitors."""
    rows = []
    for name, layout in MONITOR_LAYOUTS:
        picture = monitors_picture(pictures_dir, layout)
        session = MonitorsSession(out_dir, build, layout)
        try:
            session.start()
            with ShownPicture(session, build, picture):
                for measure, run in MONITOR_MEASURES:
                    log(f"{measure}, {name}: {presses} presses")
                    rows.append(dict(layout=name, size=layout.screen_size, measure=measure,
                                     presses=presses, **run(session, build, picture, presses)))
        finally:
            session.stop()
    return rows


def report_monitors(rows):
    if not rows:
        return ""
    alone = {r["measure"]: r["median"] for r in rows if r["layout"] == MONITOR_LAYOUTS[-1][0]}
    out = ["## Several monitors (Xorg with the dummy driver, Wine without a virtual desktop, ms)",
           "", f"One session per layout, the {MONITORS_PICTURE} picture over every monitor; "
           "medians over the presses, and the ratio to the same measure on one monitor.", "",
           "| layout | virtual screen | measure | presses | median | min … max "
           "| / one monitor |", "|---|---|---|---:|---:|---:|---:|"]
    for r in rows:
        ratio = r["median"] / alone[r["measure"]] if alone.get(r["measure"]) else None
        out.append(f"| {r['layout']} | {r['size'][0]} × {r['size'][1]} | {r['measure']} "
                   f"| {r['presses']} | {r['median']:.0f} | {r['low']:.0f} … {r['high']:.0f} "
                   f"| {f'{ratio:.2f} ×' if ratio else '–'} |")
    return "\n".join(out) + "\n"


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


def kib(size):
    return f"{size / 1024:.0f} KiB"


def report_jpeg(steps):
    out = ["## JPEG: the program's writer beside the GDI+ save it replaces (same captures, ms)",
           "", "GDI+: the 24-bit GDI+ bitmap and the JPEG save with the encoder's defaults, as "
           "encoder jobs made JPEG files before. Writer: the capture's rows (read in place), "
           "then the JPEG writer into a file, as an encoder job makes them now.", "",
           "| picture | GDI+ save | GDI+ bitmap + save | writer | rows + writer "
           "| rows + writer / GDI+ save | GDI+ size | writer size | size writer / GDI+ |",
           "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in steps:
        new = r["pixels"] + r["new_jpeg"]
        out.append(f"| {r['picture']} | {r['jpeg']:.1f} | {r['convert'] + r['jpeg']:.1f} "
                   f"| {r['new_jpeg']:.1f} | {new:.1f} | {new / r['jpeg']:.2f} "
                   f"| {kib(r['jpeg_bytes'])} | {kib(r['new_jpeg_bytes'])} "
                   f"| {r['new_jpeg_bytes'] / r['jpeg_bytes']:.3f} |")
    out.append("")
    out += ["## JPEG writer on fixed band counts, one image (mirelo_capture_bench.exe, ms)", "",
            "| picture | 1 band | 2 bands | 4 bands | 8 bands |", "|---|---:|---:|---:|---:|"]
    for r in steps:
        out.append(f"| {r['picture']} | " + " | ".join(
            f"{r['jpeg_bands'][b]:.1f}" for b in (1, 2, 4, 8)) + " |")
    out.append("")
    out += ["## JPEG: what GDI+ writes by default, and the writer's sizes beside it", "",
            "GDI+'s file read marker by marker: the libjpeg quality whose scaled standard tables "
            "come nearest to those of its DQT, and the subsampling of its frame. Then the JPEG writer's size on "
            "the same capture at each quality and subsampling, as a ratio to GDI+'s size.", ""]
    for r in steps:
        g = r["gdiplus_jpeg"]
        tables = (f"the tables of quality {g['quality']} ({g['differing']} of 128 entries "
                  "differ)" if g["quality"] is not None else "no luminance and chrominance tables")
        out.append(f"- {r['picture']}: GDI+ wrote {tables}, colour at {g['sampling']}, "
                   f"{kib(r['jpeg_bytes'])}")
    out.append("")
    names = [r["picture"] for r in steps]
    subs = (444, 422, 420)
    out += ["| quality | " + " | ".join(f"{n} {s // 100}:{s // 10 % 10}:{s % 10}"
                                        for n in names for s in subs) + " |",
            "|---:|" + "---:|" * (len(names) * len(subs))]
    for quality in sorted({q for r in steps for q, _ in r["jpeg_sizes"]}):
        cells = [f"{r['jpeg_sizes'][(quality, sub)] / r['jpeg_bytes']:.2f}"
                 for r in steps for sub in subs]
        out.append(f"| {quality} | " + " | ".join(cells) + " |")
    out.append("")
    return out


def report_peers(peers, latency, continuous):
    out = ["## Mirelo beside scrot and ffmpeg (same pictures, same Xvfb, this run)", "",
           "Mirelo: press → file of single shots (2.) and the rate reached in continuous mode "
           "at 30 ms (3.). scrot and ffmpeg: the whole process's wall time, a median over "
           f"its runs; ffmpeg's bursts: x11grab at {BURST_RATE}/s for {BURST_SECONDS} s, the "
           "rate from the frames' file times. scrot writes JPEG at quality "
           f"{SCROT_JPEG_QUALITY}, ffmpeg at -q:v {FFMPEG_JPEG_QSCALE}. Ratios below 1 (times) "
           "and above 1 (rates) are Mirelo's lead.", "",
           "| picture | what | Mirelo | peer | Mirelo / peer | peer's file |",
           "|---|---|---:|---:|---:|---:|"]
    press = {(r["picture"], r["format"]): r["total"] for r in latency}
    rates = {(r["picture"], r["format"], r["threads"], r["interval"]): r["reached"]
             for r in continuous}
    for row in peers:
        picture = row["picture"]
        singles = (("PNG", "scrot PNG"), ("PNG", "ffmpeg PNG"), ("JPEG", "scrot JPEG"))
        for fmt, tool in singles:
            if tool not in row["single"]:
                continue
            ms, size = row["single"][tool]
            mine = press.get((picture, fmt))
            ratio = f"{mine / ms:.2f} ×" if mine is not None else "–"
            mirelo = f"{mine:.0f} ms" if mine is not None else "–"
            out.append(f"| {picture} | {fmt} shot / {tool} | {mirelo} | {ms:.0f} ms | {ratio} "
                       f"| {kib(size)} |")
        for fmt, (frames, rate, size) in row["burst"].items():
            for threads in (4, 1):
                mine = rates.get((picture, fmt, threads, 30))
                if mine is None:
                    continue
                out.append(f"| {picture} | {fmt} continuous 30 ms, {threads} encoders / ffmpeg "
                           f"{fmt} burst ({frames} frames) | {mine:.1f} /s | {rate:.1f} /s "
                           f"| {mine / rate:.2f} × | {kib(size)} |")
    out.append("")
    return out


def report(options, steps, latency, continuous, peers, settings):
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
                "files before. Writer: the capture's rows (read in place), then the PNG writer "
                "into a file "
                "on the bands an encoder job alone would use.", "",
                "| picture | GDI+ bitmap + save | rows + writer | writer / GDI+ "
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
        out += report_jpeg(steps)
    if latency:
        out += ["## Hotkey press to finished file (mirelo.exe, single shots, ms)", "",
                "press → captured: until the capture time the program stamps on the file; "
                "captured → written: conversion, encoding, writing and the stamp; "
                "minor page faults of mirelo.exe per press, from /proc/<pid>/stat.", "",
                "| picture | format | presses | press → captured | captured → written "
                "| press → file | min … max | minor faults / shot |",
                "|---|---|---:|---:|---:|---:|---:|---:|"]
        for r in latency:
            out.append(f"| {r['picture']} | {r['format']} | {r['presses']} | {r['captured']:.0f} "
                       f"| {r['written']:.0f} | {r['total']:.0f} "
                       f"| {r['low']:.0f} … {r['high']:.0f} | {r['faults']:.0f} |")
        out.append("")
    if continuous:
        out += [f"## Continuous mode, hotkey held {settings['hold']} s (mirelo.exe)", "",
                "A fresh mirelo.exe for each series. Rate from the capture times stamped on the "
                "files; files written at once from each file's birth and final time stamp; "
                "memory from /proc/<pid>/status of mirelo.exe: resident size before the series "
                "and its peak (VmHWM) during it, resident size once the last file is written; "
                "minor page faults per shot from /proc/<pid>/stat.",
                "",
                "| picture | format | EncoderThreads | interval ms | shots | asked /s "
                "| reached /s | reached / asked | median gap ms | most files written at once "
                "| RSS before MiB | peak MiB | peak − before MiB | RSS after MiB "
                "| minor faults / shot |",
                "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        for r in continuous:
            mark = "" if r["fresh_peak"] else " (since start)"
            at_once = "?" if r["at_once"] is None else r["at_once"]
            out.append(f"| {r['picture']} | {r['format']} | {r['threads']} | {r['interval']} "
                       f"| {r['shots']} | {r['asked']:.1f} | {r['reached']:.1f} "
                       f"| {r['reached'] / r['asked']:.2f} | {r['gap']:.0f} | {at_once} "
                       f"| {r['idle_mib']:.0f} | {r['peak_mib']:.0f}{mark} "
                       f"| {r['peak_mib'] - r['idle_mib']:.0f} | {r['after_mib']:.0f} "
                       f"| {r['faults']:.0f} |")
        out.append("")
        out.append(f"One {WIDTH} x {HEIGHT} image is {WIDTH * HEIGHT * 4 / 2**20:.1f} MiB in the "
                   f"screen's 32-bit format and {WIDTH * HEIGHT * 3 / 2**20:.1f} MiB as a 24-bit "
                   f"bitmap.")
        out.append("")
    if peers:
        out += report_peers(peers, latency, continuous)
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
    parser.add_argument("--size", default=f"{WIDTH}x{HEIGHT}",
                        help="screen and pictures, WIDTHxHEIGHT (1920x1080)")
    parser.add_argument("--series", help="continuous series, FORMAT:THREADS:INTERVAL,... "
                        "(at 1920x1080 PNG with 1 and 4 threads at 30, 100 and 250 ms and JPEG "
                        "with 1 and 4 at 30 ms; at other sizes PNG with 4 at 30 and 100 ms)")
    parser.add_argument("--runs", type=int, help="runs of each peer's single shot (20)")
    parser.add_argument("--only", choices=("options", "steps", "latency", "continuous", "peers",
                                           "overlay", "clipboard", "monitors"),
                        action="append",
                        help="run only this part (may be given more than once)")
    args = parser.parse_args()
    build, out_dir = args.build.resolve(), args.out.resolve()
    native_build = args.native_build.resolve()
    for exe in ("mirelo.exe", "mirelo_capture_bench.exe", "mirelo_show_picture.exe",
                "mirelo_e2e_helper.exe", "png_options_bench.exe", "mirelo_overlay_bench.exe"):
        if not (build / exe).exists():
            sys.exit(f"{build / exe} is missing: build the Windows tree first (tools/bench.sh)")
    if not (native_build / "png_options_bench").exists():
        sys.exit(f"{native_build / 'png_options_bench'} is missing: build it first (tools/bench.sh)")
    if shutil.which("ffmpeg") is None:
        sys.exit("ffmpeg is missing: install bench/packages.txt (tools/bench.sh does)")
    if shutil.which("scrot") is None:
        log("scrot is not installed: the peers' table goes without it")
    try:
        set_size(*(int(v) for v in args.size.lower().split("x")))
        if args.series:
            series = [(f.upper(), int(t), int(i)) for f, t, i in
                      (item.split(":") for item in args.series.split(","))]
        else:
            series = SERIES_1080P if (WIDTH, HEIGHT) == (1920, 1080) else SERIES_OTHER_SIZES
    except ValueError:
        sys.exit("--size is WIDTHxHEIGHT, --series FORMAT:THREADS:INTERVAL,...")
    if any(fmt not in FORMATS for fmt, _, _ in series):
        sys.exit(f"--series: the formats are {', '.join(FORMATS)}")
    only = set(args.only or ("options", "steps", "latency", "continuous", "peers", "overlay",
                             "clipboard", "monitors"))
    repeats, presses, hold, runs = (5, 5, 3, 5) if args.quick else (25, 20, 10, 20)
    repeats, presses, hold = args.repeats or repeats, args.presses or presses, args.hold or hold
    runs = args.runs or runs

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
    steps = latency = continuous = peers = overlay = clipboard = []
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
            continuous = bench_continuous(session, build, pictures, series, hold)
        if "peers" in only:
            peers = bench_peers(session, build, pictures, runs)
        if "overlay" in only:
            overlay = bench_overlay(session, build, pictures, presses, repeats)
        if "clipboard" in only:
            clipboard = bench_clipboard_series(session, build, pictures, hold)
    except (BenchError, subprocess.SubprocessError) as error:
        sys.exit(f"bench: {error}")
    finally:
        session.stop()
    monitors = []
    if "monitors" in only:
        try:
            monitors = bench_monitors(out_dir, build, pictures_dir, presses)
        except (BenchError, subprocess.SubprocessError) as error:
            sys.exit(f"bench: {error}")
    settings["load_after"] = os.getloadavg()[0]
    text = report(options, steps, latency, continuous, peers, settings)
    text += "\n" + "\n".join(report_overlay(overlay) + report_clipboard_series(clipboard))
    text += "\n" + report_monitors(monitors)
    (out_dir / "bench_results.md").write_text(text, encoding="utf-8")
    print(text)
    log(f"written to {out_dir / 'bench_results.md'}")


if __name__ == "__main__":
    main()
