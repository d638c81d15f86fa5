#!/usr/bin/env python3
"""Draws Mirelo's binary resources: the three tray icons, the region cursor and the shot sound.

    tools/make_resources.py OUTPUT_DIR

writes tray_normal.ico, tray_saved.ico, tray_error.ico, region_cross.cur and shot_sound.wav.
The output is the same on every run, so the build can treat it as a pure function of this file.

The pictures are kept here as text so that a change to them is a readable diff. The end-to-end
tests import this module to find the tray icon on the screen by its exact pixels
(tray_icon_pixels), so the colours below are also what the tests look for.
"""
import math
import struct
import sys
from pathlib import Path

# Colours of the tray icons, (r, g, b).
CYAN = (0, 255, 255)
GREY = (128, 128, 128)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (224, 0, 0)

ICON_SIZE = 16

# The camera: a black body with a viewfinder bump, a shutter button and the lens ring, on the
# cyan square with its grey border. "W" is the lens; the saved picture fills the ring's inside.
#   g grey border   c cyan   k black   W white lens ring   i inside of the lens
CAMERA = (
    "gggggggggggggggg",
    "gccccccccccccccg",
    "gccccccccccccccg",
    "gcccckkkkcccckcg",
    "gckkkkkkkkkkkkkg",
    "gckkkkkWWWkkkkkg",
    "gckkkkWiiiWkkkkg",
    "gckkkWiiiiiWkkkg",
    "gckkkWiiiiiWkkkg",
    "gckkkWiiiiiWkkkg",
    "gckkkkWiiiWkkkkg",
    "gckkkkkWWWkkkkkg",
    "gckkkkkkkkkkkkkg",
    "gccccccccccccccg",
    "gccccccccccccccg",
    "gggggggggggggggg",
)

# The error mark over the lower right part: a red disc with a white diagonal cross.
# "." keeps the camera picture underneath.
ERROR_MARK = (
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "..........rrrr..",
    ".........rrrrrr.",
    "........rrwrrwrr",
    "........rrrwwrrr",
    "........rrrwwrrr",
    "........rrwrrwrr",
    ".........rrrrrr.",
    "..........rrrr..",
)

ICON_FILES = {
    "tray_normal": "tray_normal.ico",
    "tray_saved": "tray_saved.ico",
    "tray_error": "tray_error.ico",
}


def tray_icon_pixels(name):
    """Rows (top first) of (r, g, b) for 'tray_normal', 'tray_saved' or 'tray_error'."""
    if name not in ICON_FILES:
        raise ValueError(f"unknown tray icon {name!r}")
    lens_inside = WHITE if name == "tray_saved" else BLACK
    legend = {"g": GREY, "c": CYAN, "k": BLACK, "W": WHITE, "i": lens_inside}
    rows = [[legend[ch] for ch in line] for line in CAMERA]
    if name == "tray_error":
        overlay = {"r": RED, "w": WHITE}
        for y, line in enumerate(ERROR_MARK):
            for x, ch in enumerate(line):
                if ch != ".":
                    rows[y][x] = overlay[ch]
    return rows


def bitmap_info_header(width, height, bits, image_size, colours_used=0):
    # The height of an icon or cursor image counts the colour rows and the mask rows together.
    return struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, image_size, 0, 0,
                       colours_used, 0)


def mask_rows(opaque_rows):
    """1-bit AND mask, bottom row first, each row padded to 4 bytes; 1 = transparent."""
    out = b""
    for row in reversed(opaque_rows):
        bits = 0
        for x, opaque in enumerate(row):
            if not opaque:
                bits |= 0x80000000 >> x
        out += struct.pack(">I", bits)[: ((len(row) + 31) // 32) * 4]
    return out


def ico_file(pixels):
    """An ICO with one 24-bit image; every pixel of the square is opaque."""
    size = len(pixels)
    colour = b""
    for row in reversed(pixels):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        colour += line + b"\0" * (-len(line) % 4)
    mask = mask_rows([[True] * size for _ in range(size)])
    image = bitmap_info_header(size, size, 24, len(colour) + len(mask)) + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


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
    for name, file_name in ICON_FILES.items():
        (out / file_name).write_bytes(ico_file(tray_icon_pixels(name)))
    (out / "region_cross.cur").write_bytes(cur_file(cursor_pixels()))
    (out / "shot_sound.wav").write_bytes(wav_file(shot_samples()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
