#!/usr/bin/env python3
"""Writes the two fixed screen pictures of the benchmark as 24-bit BMP files.

    bench/make_pictures.py OUT_DIR [WIDTH HEIGHT]

photo.bmp: a landscape of smooth gradients (sky, sun glow, hazy ridges, a lake) with cloud
texture and sensor-like grain, so that compression meets the mix of smooth areas and noise of a
real photograph. text.bmp: a dense page of Japanese and Latin text drawn by ImageMagick with the
Noto Sans CJK font, the kind of screen where PNG wins and JPEG rings.

Both come out byte for byte the same on every run with the same ImageMagick and fonts: every
random choice comes from a generator with a fixed seed.
"""
import math
import random
import struct
import subprocess
import sys
from pathlib import Path

SEED = 20240611
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_BOLD_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"


def bmp_bytes(width, height, rows):
    """rows: top row first, each width * 3 bytes in B, G, R order."""
    stride = (width * 3 + 3) & ~3
    pad = b"\0" * (stride - width * 3)
    pixels = b"".join(bytes(row) + pad for row in reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


class ValueNoise:
    """Smooth 2-D noise: random values on a coarse lattice, blended with a smoothstep."""

    def __init__(self, rng, cell, width, height):
        self.cell = cell
        self.cols = width // cell + 2
        rows = height // cell + 2
        self.grid = [rng.random() for _ in range(self.cols * rows)]

    def row_weights(self, y):
        gy, fy = divmod(y / self.cell, 1.0)
        return int(gy), fy * fy * (3 - 2 * fy)

    def at(self, x, gy, wy):
        gx, fx = divmod(x / self.cell, 1.0)
        gx = int(gx)
        wx = fx * fx * (3 - 2 * fx)
        g = self.grid
        i = gy * self.cols + gx
        top = g[i] + (g[i + 1] - g[i]) * wx
        bottom = g[i + self.cols] + (g[i + self.cols + 1] - g[i + self.cols]) * wx
        return top + (bottom - top) * wy


def ridge(rng, width, base, amplitude, waves):
    """Height of a mountain ridge for every column: a sum of sines of falling size."""
    parts = [(rng.uniform(0.5, 1.0) * amplitude / (k + 1), rng.uniform(0.002, 0.004) * (k + 1) ** 1.6,
              rng.uniform(0, 2 * math.pi)) for k in range(waves)]
    return [base - sum(a * math.sin(f * x + p) for a, f, p in parts) for x in range(width)]


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def photo(width, height):
    rng = random.Random(SEED)
    clouds = ValueNoise(rng, 210, width, height)
    puffs = ValueNoise(rng, 83, width, height)
    wisps = ValueNoise(rng, 37, width, height)
    detail = ValueNoise(rng, 23, width, height)
    horizon = int(height * 0.62)
    ridges = [
        (ridge(rng, width, height * 0.45, height * 0.10, 6), (96, 112, 150), 0.55),
        (ridge(rng, width, height * 0.52, height * 0.08, 7), (64, 82, 96), 0.30),
        (ridge(rng, width, height * 0.60, height * 0.05, 8), (38, 58, 44), 0.10),
    ]
    sun_x, sun_y = width * 0.72, height * 0.30
    sky_top, sky_low, haze = (28, 62, 140), (236, 170, 120), (210, 180, 170)
    water_near, water_far = (10, 34, 52), (70, 90, 120)
    grain = rng.randbytes(width * height)
    rows = []
    for y in range(height):
        cgy, cwy = clouds.row_weights(y)
        pgy, pwy = puffs.row_weights(y)
        wgy, wwy = wisps.row_weights(y)
        dgy, dwy = detail.row_weights(y)
        row = bytearray(width * 3)
        t_sky = min(1.0, y / horizon)
        sky = mix(sky_top, sky_low, t_sky * t_sky)
        for x in range(width):
            dx, dy = x - sun_x, y - sun_y
            glow = 1.0 / (1.0 + (dx * dx + dy * dy) / 9000.0)
            if y < horizon:
                r, g, b = sky
                cloud = (clouds.at(x, cgy, cwy) * 0.6 + puffs.at(x, pgy, pwy) * 0.3 +
                         wisps.at(x, wgy, wwy) * 0.1)
                cloud = max(0.0, cloud - 0.48) * 2.2
                r, g, b = mix((r, g, b), (250, 240, 235), min(1.0, cloud))
                for line, colour, fog in ridges:
                    if y >= line[x]:
                        shade = 0.85 + 0.3 * detail.at(x, dgy, dwy)
                        base = (colour[0] * shade, colour[1] * shade, colour[2] * shade)
                        r, g, b = mix(base, haze, fog * (1.0 - (y - line[x]) / height))
                r, g, b = r + 255 * glow, g + 220 * glow, b + 160 * glow
            else:
                t = (y - horizon) / (height - horizon)
                r, g, b = mix(water_far, water_near, math.sqrt(t))
                ripple = math.sin(y * 0.9 + 6 * detail.at(x, dgy, dwy)) * (1 - t)
                r, g, b = r + 12 * ripple, g + 14 * ripple, b + 18 * ripple
                mirror = 1.0 / (1.0 + (dx * dx * 0.02 + (y - horizon) ** 2 * 0.002) / 40.0)
                r, g, b = r + 200 * mirror, g + 150 * mirror, b + 90 * mirror
            n = grain[y * width + x] / 32.0 - 4.0
            i = x * 3
            row[i] = max(0, min(255, int(b + n)))
            row[i + 1] = max(0, min(255, int(g + n)))
            row[i + 2] = max(0, min(255, int(r + n)))
        rows.append(row)
    return bmp_bytes(width, height, rows)


JAPANESE = [
    "スクリーンショットは保存フォルダーに番号付きで書き込まれます。",
    "連続撮影ではホットキーを押している間、指定した間隔で撮影を続けます。",
    "エンコーダーのスレッド数を増やすと、圧縮が並行して進みます。",
    "画面全体、マウスカーソルのあるモニター、アクティブウィンドウ、範囲指定から選べます。",
    "設定はすべてレジストリに保存され、変更した瞬間に書き込まれます。",
    "通知領域のアイコンは保存のたびに一瞬だけ絵が変わります。",
    "範囲を指定するときは、暗くした画面の上でドラッグしてください。",
    "画像の形式はPNGとJPEGのどちらかです。",
    "東京都千代田区丸の内一丁目、会議は午後三時から第二会議室で行います。",
    "本日の議題：来期の予算案、品質保証の手順、出荷前検査の自動化について。",
]
LATIN = [
    "The quick brown fox jumps over the lazy dog.",
    "Release 1.0.1.1 fixes the numbering of files saved within the same second.",
    "CaptureDesktop() returns a shared image; the encoder converts it to 24 bits.",
    "Throughput: 1920 x 1080 x 24 bpp = 6,220,800 bytes per frame.",
    "SELECT id, name, created_at FROM shots WHERE folder = ? ORDER BY id;",
    "0x00CC0020 SRCCOPY | 0x21808 PixelFormat24bppRGB | 0x00040005 SND_RESOURCE",
]


def page_text(rng, lines, chars_per_line):
    out = []
    for n in range(lines):
        if n % 12 == 11:
            out.append("")
            continue
        parts, width = [], 0
        while width < chars_per_line:
            s = rng.choice(JAPANESE) if rng.random() < 0.7 else " " + rng.choice(LATIN) + " "
            parts.append(s)
            # A CJK character is about two Latin ones wide.
            width += sum(2 if ord(c) > 0x2e80 else 1 for c in s)
        line = "".join(parts)
        cut, width = 0, 0
        for cut, c in enumerate(line):
            width += 2 if ord(c) > 0x2e80 else 1
            if width > chars_per_line:
                break
        out.append(f"{n + 1:3d}  " + line[:cut].strip())
    return "\n".join(out)


def text_picture(path, width, height):
    rng = random.Random(SEED + 1)
    # Noto Sans CJK at 14 points: 14 pixels per CJK character, about 7 per Latin one, lines
    # 24 pixels apart.
    body = page_text(rng, lines=(height - 90) // 24, chars_per_line=(width - 180) // 7)
    subprocess.run(
        ["convert", "-size", f"{width}x{height}", "xc:#fbfbf8",
         "-font", CJK_BOLD_FONT, "-pointsize", "26", "-fill", "#1a3a6a",
         "-annotate", "+40+40", "Mirelo 操作説明書 — 第三章 撮影と保存 (Chapter 3: Shots and files)",
         "-font", CJK_FONT, "-pointsize", "14", "-fill", "#202020", "-interline-spacing", "2",
         "-annotate", "+40+76", body,
         "-type", "TrueColor", f"BMP3:{path}"],
        check=True)


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) == 4 else (1920, 1080)
    out.mkdir(parents=True, exist_ok=True)
    (out / "photo.bmp").write_bytes(photo(width, height))
    text_picture(out / "text.bmp", width, height)


if __name__ == "__main__":
    main()
