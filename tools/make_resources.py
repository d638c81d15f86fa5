#!/usr/bin/env python3
"""Draws Mirelo's binary resources: the program's icon, the three tray icons, the region cursor,
the shot sound and the picture of the installer's welcome and finish pages.

    tools/make_resources.py OUTPUT_DIR

writes mirelo.ico, tray_normal.ico, tray_saved.ico, tray_error.ico, region_cross.cur,
shot_sound.wav and installer_side.bmp. The output is the same on every run, so the build can
treat it as a pure function of this file.

The pictures are kept here as text so that a change to them is a readable diff. The end-to-end
tests import this module to find the tray icon on the screen by its exact pixels
(tray_icon_pixels), so the colours below are also what the tests look for.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

# Colours of the icons, (r, g, b).
CYAN = (0, 255, 255)
GREY = (128, 128, 128)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (224, 0, 0)

ICON_SIZE = 16

# The camera at 16 x 16: a black body with a viewfinder bump and a shutter button and the lens
# ring, on the cyan square with its grey border. Body and lens are centred on the square, so
# the cyan shows on all four sides. "W" is the lens; the saved picture fills the ring's inside.
#   g grey border   c cyan   k black   W white lens ring   i inside of the lens
CAMERA = (
    "gggggggggggggggg",
    "gccccccccccccccg",
    "gccccccccccccccg",
    "gcckkkccccckkccg",
    "gckkkkkkkkkkkkcg",
    "gckkkkWWWWkkkkcg",
    "gckkkWiiiiWkkkcg",
    "gckkkWiiiiWkkkcg",
    "gckkkWiiiiWkkkcg",
    "gckkkWiiiiWkkkcg",
    "gckkkkWWWWkkkkcg",
    "gckkkkkkkkkkkkcg",
    "gccccccccccccccg",
    "gccccccccccccccg",
    "gccccccccccccccg",
    "gggggggggggggggg",
)

# The error mark over the lower right part: a red disc with a white diagonal cross, inside the
# grey border. "." keeps the camera picture underneath.
ERROR_MARK = (
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "..........rrr...",
    ".........rrrrr..",
    "........rrwrwrr.",
    "........rrrwrrr.",
    "........rrwrwrr.",
    ".........rrrrr..",
    "..........rrr...",
    "................",
)

TRAY_ICON_FILES = {
    "tray_normal": "tray_normal.ico",
    "tray_saved": "tray_saved.ico",
    "tray_error": "tray_error.ico",
}


# The sizes the shell asks for a small icon at each scale Windows offers up to 300 % (100 %,
# 125 %, 150 %, 175 %, 200 %, 225 %, 250 % and 300 %). Each is drawn at its size: a 16-pixel
# picture stretched by the shell comes out with uneven lines.
TRAY_ICON_SIZES = (16, 20, 24, 28, 32, 36, 40, 48)


def tray_icon_pixels(name, size=16):
    """Rows (top first) of (r, g, b) for 'tray_normal', 'tray_saved' or 'tray_error' at `size`
    pixels, one of TRAY_ICON_SIZES. At 16 pixels the pictures are drawn pixel by pixel above;
    the larger ones are drawn from the same shapes at their size."""
    if name not in TRAY_ICON_FILES:
        raise ValueError(f"unknown tray icon {name!r}")
    if size not in TRAY_ICON_SIZES:
        raise ValueError(f"no tray icon is drawn at {size} pixels")
    lens_inside = WHITE if name == "tray_saved" else BLACK
    if size == ICON_SIZE:
        legend = {"g": GREY, "c": CYAN, "k": BLACK, "W": WHITE, "i": lens_inside}
        rows = [[legend[ch] for ch in line] for line in CAMERA]
        if name == "tray_error":
            overlay = {"r": RED, "w": WHITE}
            for y, line in enumerate(ERROR_MARK):
                for x, ch in enumerate(line):
                    if ch != ".":
                        rows[y][x] = overlay[ch]
        return rows
    shape = CameraShape(size, lens_inside, name == "tray_error")
    return [[shape.pixel(x, y) for x in range(size)] for y in range(size)]


# The program's icon: the normal camera at every size that Windows asks a program for (the
# shell's lists, the Start menu, the taskbar, title bars and Alt+Tab, at 100 % to 200 %).
PROGRAM_ICON_FILE = "mirelo.ico"
PROGRAM_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
# From this size on an image is stored as PNG, as Windows does with its own large icons.
PNG_ICON_SIZE = 256
# Samples per pixel along each axis where an edge of the drawing crosses a pixel. Below
# SMOOTH_ICON_SIZE every pixel takes the colour at its centre: a smoothed ring of one or two
# pixels would show no white at all.
SUBSAMPLES = 4
SMOOTH_ICON_SIZE = 32


class CameraShape:
    """The camera of CAMERA as shapes on a square of `size` pixels, in pixel coordinates.

    Straight edges fall on whole pixels and mirror each other about the middle, so that the
    grey border and the cyan around the body are the same on opposite sides at every size;
    from SMOOTH_ICON_SIZE on the lens ring and the body's rounded corners are smoothed.
    """

    def __init__(self, size, lens_inside=BLACK, error_mark=False):
        def units(n):  # n sixteenths of the side, on a whole pixel
            return round(n * size / ICON_SIZE)

        self.size = size
        self.lens_inside = lens_inside
        self.error_mark = error_mark
        self.border = max(1, round(size / 32))
        self.body = (units(2), units(4), size - units(2), size - units(4))
        self.corner = units(1) if size >= 32 else 0
        self.bumps = ((units(3), units(3), units(6), units(4)),
                      (size - units(5), units(3), size - units(3), units(4)))
        self.centre = size / 2
        self.subsamples = SUBSAMPLES if size >= SMOOTH_ICON_SIZE else 1
        if self.subsamples > 1:
            self.lens_outer = 3 * size / ICON_SIZE
            self.lens_inner = 2 * size / ICON_SIZE
        else:
            # A whole number of pixels across and a ring one pixel wide, as at 16 pixels.
            self.lens_outer = math.ceil(6 * size / ICON_SIZE) / 2
            self.lens_inner = self.lens_outer - 1

    def colour_at(self, x, y):
        """The colour at the point (x, y) of the square."""
        b = self.border
        if x < b or y < b or x >= self.size - b or y >= self.size - b:
            return GREY
        if self.error_mark:
            mark = self.error_mark_colour(x, y)
            if mark:
                return mark
        distance = math.hypot(x - self.centre, y - self.centre)
        if distance < self.lens_inner:
            return self.lens_inside
        if distance < self.lens_outer:
            return WHITE
        if self.in_body(x, y) or any(left <= x < right and top <= y < bottom
                                     for left, top, right, bottom in self.bumps):
            return BLACK
        return CYAN

    def error_mark_colour(self, x, y):
        """The red disc with its white diagonal cross in the lower right, as ERROR_MARK places
        it at 16 pixels (its middle 11.5 sixteenths in, 3.5 across), or None outside it."""
        unit = self.size / ICON_SIZE
        middle = 11.5 * unit
        if self.subsamples == 1:
            # Unsmoothed, the middle sits on a pixel's centre, so that the cross is a clean
            # diagonal of whole pixels as at 16 pixels.
            middle = math.floor(middle) + 0.5
        dx, dy = x - middle, y - middle
        radius = 3.5 * unit
        if math.hypot(dx, dy) >= radius:
            return None
        # Each arm of the cross is one sixteenth wide (one pixel unsmoothed) and stops a
        # sixteenth and a half short of the rim.
        reach = radius - 1.5 * unit
        width = 0.5 if self.subsamples == 1 else 0.5 * unit * math.sqrt(2)
        on_arm = min(abs(dx - dy), abs(dx + dy)) < width
        if on_arm and max(abs(dx), abs(dy)) < reach:
            return WHITE
        return RED

    def in_body(self, x, y):
        left, top, right, bottom = self.body
        if not (left <= x < right and top <= y < bottom):
            return False
        r = self.corner
        cx = min(max(x, left + r), right - r)
        cy = min(max(y, top + r), bottom - r)
        return math.hypot(x - cx, y - cy) <= r

    def pixel(self, px, py):
        n = self.subsamples
        samples = [self.colour_at(px + (i + 0.5) / n, py + (j + 0.5) / n)
                   for i in range(n) for j in range(n)]
        return tuple(round(sum(c[k] for c in samples) / len(samples)) for k in range(3))


def program_icon_pixels(size):
    """Rows (top first) of (r, g, b) of the program's icon at `size` pixels. At 16 pixels it is
    the normal tray icon, drawn pixel by pixel; the other sizes are drawn from its shapes."""
    if size == ICON_SIZE:
        return tray_icon_pixels("tray_normal")
    shape = CameraShape(size)
    return [[shape.pixel(x, y) for x in range(size)] for y in range(size)]


def bitmap_info_header(width, height, bits, image_size, colours_used=0):
    # The height of an icon or cursor image counts the colour rows and the mask rows together.
    return struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, image_size, 0, 0,
                       colours_used, 0)


def mask_rows(opaque_rows):
    """1-bit AND mask, bottom row first, each row padded to 4 bytes; 1 = transparent."""
    out = b""
    for row in reversed(opaque_rows):
        bits = 0
        length = len(row)
        for x, opaque in enumerate(row):
            if not opaque:
                bits |= 1 << (length - 1 - x)
        row_bytes = (length + 31) // 32 * 4
        out += (bits << (row_bytes * 8 - length)).to_bytes(row_bytes, "big")
    return out


def bmp_icon_image(pixels, bits):
    """An icon image as a bitmap of 24 or 32 bits per pixel; every pixel of the square is
    opaque (alpha 255 and a clear AND mask)."""
    size = len(pixels)
    colour = b""
    for row in reversed(pixels):
        if bits == 32:
            line = b"".join(bytes((b, g, r, 255)) for r, g, b in row)
        else:
            line = b"".join(bytes((b, g, r)) for r, g, b in row)
        colour += line + b"\0" * (-len(line) % 4)
    mask = mask_rows([[True] * size for _ in range(size)])
    return bitmap_info_header(size, size, bits, len(colour) + len(mask)) + colour + mask


def png_image(pixels):
    """A PNG of 8-bit RGBA, opaque, as Windows takes large icon images."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + b"".join(bytes((r, g, b, 255)) for r, g, b in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_file(images):
    """An ICO of (size, bits per pixel, image bytes), in that order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, bits, data in images:
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data),
                               offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, _, data in images)


def tray_icon_file(name):
    """A tray icon: an image with 24-bit colour at each of TRAY_ICON_SIZES."""
    return ico_file([(size, 24, bmp_icon_image(tray_icon_pixels(name, size), 24))
                     for size in TRAY_ICON_SIZES])


def program_icon_file():
    images = []
    for size in PROGRAM_ICON_SIZES:
        pixels = program_icon_pixels(size)
        if size >= PNG_ICON_SIZE:
            images.append((size, 32, png_image(pixels)))
        else:
            images.append((size, 32, bmp_icon_image(pixels, 32)))
    return ico_file(images)


# The region cursor.
CURSOR_SIZE = 32
HOT_SPOT = (9, 9)
ARM_REACH = 8  # black arm pixels run out to this distance from the hot spot
HOLE_RADIUS = 1  # the transparent 3 x 3 hole around the hot spot
FRAME_RADIUS = 2  # the 5 x 5 black outline around the hole, its corners left out


def cursor_pixels():
    """Rows of 'k' (black), 'w' (white) or '.' (transparent), top row first."""
    hx, hy = HOT_SPOT
    black = set()
    for d in range(FRAME_RADIUS, ARM_REACH + 1):
        black |= {(hx - d, hy), (hx + d, hy), (hx, hy - d), (hx, hy + d)}
    for d in range(-FRAME_RADIUS + 1, FRAME_RADIUS):
        black |= {(hx + d, hy - FRAME_RADIUS), (hx + d, hy + FRAME_RADIUS),
                  (hx - FRAME_RADIUS, hy + d), (hx + FRAME_RADIUS, hy + d)}
    hole = {(hx + dx, hy + dy) for dx in range(-HOLE_RADIUS, HOLE_RADIUS + 1)
            for dy in range(-HOLE_RADIUS, HOLE_RADIUS + 1)}

    def edge(x, y):
        # White edging around every black pixel keeps the cross visible on dark and light
        # screens alike; the hole stays clear so the user sees the pixel under the hot spot.
        if (x, y) in hole:
            return False
        return any((x + dx, y + dy) in black for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    rows = []
    for y in range(CURSOR_SIZE):
        row = ""
        for x in range(CURSOR_SIZE):
            row += "k" if (x, y) in black else "w" if edge(x, y) else "."
        rows.append(row)
    return rows


def cur_file(rows):
    """A monochrome CUR: colour bits 1 = white (palette entry 1), mask bits 1 = transparent."""
    size = len(rows)
    colour = b""
    for row in reversed(rows):
        bits = 0
        for x, ch in enumerate(row):
            if ch == "w":
                bits |= 0x80000000 >> x
        colour += struct.pack(">I", bits)
    mask = mask_rows([[ch != "." for ch in row] for row in rows])
    palette = bytes((0, 0, 0, 0)) + bytes((255, 255, 255, 0))
    image = bitmap_info_header(size, size, 1, len(colour) + len(mask), 2) + palette + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, HOT_SPOT[0], HOT_SPOT[1], len(image),
                        6 + 16)
    return directory + entry + image


# The picture on the left of the installer's (and the uninstaller's) welcome and finish pages, at
# the size those pages give it: the program's camera, large, on a light band of its cyan that
# fades to white towards the page's text.
INSTALLER_SIDE_FILE = "installer_side.bmp"
INSTALLER_SIDE_SIZE = (164, 314)
INSTALLER_CAMERA_SIZE = 112
INSTALLER_CAMERA_TOP = 48
PALE_CYAN = (224, 250, 250)


def installer_side_pixels():
    """Rows (top first) of (r, g, b) of the installer's side picture."""
    width, height = INSTALLER_SIDE_SIZE
    rows = []
    for y in range(height):
        # From the pale cyan at the top to white at the bottom, evenly.
        t = y / (height - 1)
        colour = tuple(round(c + (255 - c) * t) for c in PALE_CYAN)
        rows.append([colour] * width)
    camera = CameraShape(INSTALLER_CAMERA_SIZE)
    left = (width - INSTALLER_CAMERA_SIZE) // 2
    for y in range(INSTALLER_CAMERA_SIZE):
        for x in range(INSTALLER_CAMERA_SIZE):
            rows[INSTALLER_CAMERA_TOP + y][left + x] = camera.pixel(x, y)
    return rows


def bmp_file(pixels):
    """A Windows bitmap file of 24 bits per pixel, bottom row first."""
    height, width = len(pixels), len(pixels[0])
    data = b""
    for row in reversed(pixels):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        data += line + b"\0" * (-len(line) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


# The shot sound: two short, decaying bursts of noise over a low thud, as a mechanical shutter
# opens and closes.
SAMPLE_RATE = 44100
CHANNELS = 2
SAMPLE_BYTES = 46664
FRAMES = SAMPLE_BYTES // (2 * CHANNELS)


def shot_samples():
    seed = 0x2545F491

    def noise():
        # A fixed linear congruential generator: the same sound on every build.
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return seed / 0x3FFFFFFF - 1.0

    clicks = ((0.000, 1.00), (0.085, 0.70))  # start in seconds, loudness
    frames = []
    low = 0.0
    for n in range(FRAMES):
        t = n / SAMPLE_RATE
        value = 0.0
        for start, gain in clicks:
            age = t - start
            if age >= 0:
                hiss = noise() * math.exp(-age / 0.006)
                thud = math.sin(2 * math.pi * 180 * age) * math.exp(-age / 0.020)
                value += gain * (0.65 * hiss + 0.35 * thud)
        low += 0.35 * (value - low)  # soften the hiss a little
        sample = max(-32767, min(32767, int(round(low * 0.8 * 32767))))
        frames.append(struct.pack("<hh", sample, sample))
    data = b"".join(frames)
    assert len(data) == SAMPLE_BYTES
    return data


def wav_file(samples):
    block_align = 2 * CHANNELS
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, SAMPLE_RATE, SAMPLE_RATE * block_align,
                      block_align, 16)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" +
            struct.pack("<I", len(samples)) + samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} OUTPUT_DIR", file=sys.stderr)
        return 2
    out = Path(argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / PROGRAM_ICON_FILE).write_bytes(program_icon_file())
    for name, file_name in TRAY_ICON_FILES.items():
        (out / file_name).write_bytes(tray_icon_file(name))
    (out / "region_cross.cur").write_bytes(cur_file(cursor_pixels()))
    (out / "shot_sound.wav").write_bytes(wav_file(shot_samples()))
    (out / INSTALLER_SIDE_FILE).write_bytes(bmp_file(installer_side_pixels()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
