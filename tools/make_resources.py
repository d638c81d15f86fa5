#!/usr/bin/env python3
"""PLACEHOLDER generator: plain icons, cursor and sound until the real pictures are drawn."""
import struct
import sys
from pathlib import Path


def ico(pixels):  # pixels: 16 rows of 16 (r, g, b), top row first
    rows = b""
    for row in reversed(pixels):
        rows += b"".join(bytes((b, g, r)) for r, g, b in row) + b"\0" * 0  # 48 bytes, 4-aligned
    mask = b"\0\0\0\0" * 16
    header = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 24, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = header + rows + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 24, len(image), 22) + image


def cur():
    xor = b"\0" * (4 * 32)
    andm = b"\xff" * (4 * 32)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    image = header + b"\0\0\0\0\xff\xff\xff\0" + xor + andm
    return struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 2, 0, 9, 9, len(image), 22) + image


def wav():
    samples = b"\0" * 46664
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    cyan = [[(0, 255, 255)] * 16 for _ in range(16)]
    for name in ("tray_normal", "tray_saved", "tray_error"):
        (out / f"{name}.ico").write_bytes(ico(cyan))
    (out / "region_cross.cur").write_bytes(cur())
    (out / "shot_sound.wav").write_bytes(wav())


if __name__ == "__main__":
    main()
