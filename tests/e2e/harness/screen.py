"""Pictures of the screen and their pixels: the whole display taken with ImageMagick, pictures
read from the program's files, and the program's tray icon found in them pixel for pixel."""

import importlib.util
import subprocess

from .paths import REPO_ROOT
from .waits import wait_for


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
def tray_search_region(width, height):
    return (width - 400, height - 48, width, height)


class Screen:
    """ImageMagick's pictures of the session's display, and the tray icon in them."""

    def __init__(self, session):
        self.session = session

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
            hits = image.find(tray_icon_template(name),
                              tray_search_region(self.session.width, self.session.height))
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
