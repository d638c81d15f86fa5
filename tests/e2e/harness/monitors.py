"""Desktops of several monitors: where each monitor stands in Windows' virtual screen, what the
X server must be told to show them (an Xorg configuration for the dummy video driver, xrandr
commands for a change while it runs, the work areas), and the picture a capture of such a
desktop must give.

Rectangles are (left, top, right, bottom), right and bottom exclusive, in Windows' virtual-screen
coordinates unless a name says X: the primary monitor's top-left is (0, 0), monitors left of or
above it have negative coordinates. Wine shows the X screen with the primary output at (0, 0), so
the X screen's top-left, where the bounding box of the monitors starts, is the virtual screen's
top-left.
"""

from dataclasses import dataclass

from .screen import Image

# Sides of a monitor that a task bar may take, as a strip left out of its work area.
STRIP_SIDES = ("left", "top", "right", "bottom")
# The dummy driver has this many outputs, DUMMY0 ... DUMMY15: one monitor each.
DUMMY_OUTPUTS = 16
# Room for the X screen in kilobytes: three 3840 x 2160 outputs side by side fit.
VIDEO_RAM_KB = 256000
# The dummy driver checks modes against these; a refresh of 30 Hz keeps the clock of a 4K mode
# in the range too.
HORIZ_SYNC_KHZ = "5.0-1000.0"
VERT_REFRESH_HZ = "5.0-200.0"
MODE_REFRESH_HZ = 30


def intersect(a, b):
    """The common part of two rectangles, or None when they do not meet."""
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[2], b[2]), min(a[3], b[3])
    return (left, top, right, bottom) if left < right and top < bottom else None


def bounding_box(rects):
    rects = list(rects)
    if not rects:
        return None
    return (min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects),
            max(r[3] for r in rects))


def offset(rect, dx, dy):
    return (rect[0] + dx, rect[1] + dy, rect[2] + dx, rect[3] + dy)


def width(rect):
    return rect[2] - rect[0]


def height(rect):
    return rect[3] - rect[1]


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


@dataclass(frozen=True)
class Monitor:
    """One monitor: its top-left in the virtual screen, its size, and optionally a task-bar
    strip of `strip` pixels along one side (`strip_side`) that its work area leaves out."""
    left: int
    top: int
    width: int
    height: int
    strip: int = 0
    strip_side: str = "bottom"

    def __post_init__(self):
        if self.strip_side not in STRIP_SIDES:
            raise ValueError(f"a strip stands on one of {STRIP_SIDES}, not {self.strip_side!r}")

    @property
    def rect(self):
        return (self.left, self.top, self.left + self.width, self.top + self.height)

    @property
    def work(self):
        """The work area: the monitor less its strip."""
        left, top, right, bottom = self.rect
        if self.strip_side == "left":
            left += self.strip
        elif self.strip_side == "top":
            top += self.strip
        elif self.strip_side == "right":
            right -= self.strip
        else:
            bottom -= self.strip
        return (left, top, right, bottom)

    @property
    def strip_rect(self):
        """The task-bar strip, or None."""
        if not self.strip:
            return None
        left, top, right, bottom = self.rect
        work = self.work
        return {"left": (left, top, work[0], bottom), "top": (left, top, right, work[1]),
                "right": (work[2], top, right, bottom),
                "bottom": (left, work[3], right, bottom)}[self.strip_side]


def mode_line(w, h):
    """(name, timings) of a mode of that size: blanking the dummy driver accepts, at
    MODE_REFRESH_HZ."""
    h_total, v_total = w + 160, h + 30
    clock_mhz = h_total * v_total * MODE_REFRESH_HZ / 1e6
    timings = (f"{clock_mhz:.2f}", w, w + 48, w + 80, h_total, h, h + 3, h + 8, v_total)
    return f"mirelo{w}x{h}", [str(t) for t in timings]


class Layout:
    """A desktop of one or more monitors; the first is the primary one, at (0, 0)."""

    def __init__(self, name, monitors):
        self.name = name
        self.monitors = tuple(monitors)
        if not self.monitors or (self.monitors[0].left, self.monitors[0].top) != (0, 0):
            raise ValueError(f"{name}: the first monitor is the primary one, at (0, 0)")
        if len(self.monitors) > DUMMY_OUTPUTS:
            raise ValueError(f"{name}: at most {DUMMY_OUTPUTS} monitors")

    def __repr__(self):
        return f"Layout({self.name})"

    @property
    def primary(self):
        return self.monitors[0]

    @property
    def virtual_screen(self):
        return bounding_box(m.rect for m in self.monitors)

    @property
    def screen_size(self):
        """The X screen's size: the bounding box of the monitors."""
        box = self.virtual_screen
        return width(box), height(box)

    def to_x(self, point):
        """A virtual-screen point in the X screen's coordinates (xdotool's, the pictures')."""
        box = self.virtual_screen
        return point[0] - box[0], point[1] - box[1]

    def rect_to_x(self, rect):
        box = self.virtual_screen
        return offset(rect, -box[0], -box[1])

    def monitor_at(self, point):
        """The monitor that holds the point, or None in a gap."""
        x, y = point
        for monitor in self.monitors:
            left, top, right, bottom = monitor.rect
            if left <= x < right and top <= y < bottom:
                return monitor
        return None

    def pieces(self, rect):
        """The parts of the rectangle that lie on monitors."""
        return [piece for piece in (intersect(rect, m.rect) for m in self.monitors) if piece]

    def visible_part(self, rect):
        """The bounding box of the parts of the rectangle on monitors, or None."""
        return bounding_box(self.pieces(rect))

    def gaps_of(self, rect):
        """Whether some point of the rectangle lies on no monitor."""
        covered = sum(width(p) * height(p) for p in self.pieces(rect))
        return covered < width(rect) * height(rect)

    # What the X server is told.

    def outputs(self):
        """(output name, monitor) for each monitor, the primary on DUMMY0."""
        return [(f"DUMMY{i}", m) for i, m in enumerate(self.monitors)]

    def xorg_config(self):
        """An Xorg configuration that shows this layout with the dummy driver."""
        device = ['Section "Device"', '  Identifier "dummy"', '  Driver "dummy"',
                  f"  VideoRam {max(VIDEO_RAM_KB, self._video_ram_needed())}"]
        sections = []
        for i, (output, monitor) in enumerate(self.outputs()):
            device.append(f'  Option "Monitor-{output}" "monitor{i}"')
            name, timings = mode_line(monitor.width, monitor.height)
            x, y = self.to_x((monitor.left, monitor.top))
            sections += [
                'Section "Monitor"', f'  Identifier "monitor{i}"',
                f"  HorizSync {HORIZ_SYNC_KHZ}", f"  VertRefresh {VERT_REFRESH_HZ}",
                f'  Modeline "{name}" ' + " ".join(timings) + " +hsync +vsync",
                f'  Option "PreferredMode" "{name}"', f'  Option "Position" "{x} {y}"',
                '  Option "Primary" "true"' if i == 0 else '  Option "Enable" "true"',
                "EndSection"]
        device.append("EndSection")
        screen_w, screen_h = self.screen_size
        return "\n".join([
            'Section "ServerFlags"', '  Option "AutoAddDevices" "false"',
            '  Option "AutoEnableDevices" "false"', '  Option "DontVTSwitch" "true"',
            "EndSection",
            # Nothing here draws with OpenGL: the server needs no Mesa drivers.
            'Section "Module"', '  Disable "glx"', "EndSection", *device, *sections,
            'Section "Screen"', '  Identifier "screen"', '  Device "dummy"',
            '  Monitor "monitor0"', "  DefaultDepth 24", '  SubSection "Display"', "    Depth 24",
            f"    Virtual {screen_w} {screen_h}", "  EndSubSection", "EndSection",
            'Section "ServerLayout"', '  Identifier "layout"', '  Screen 0 "screen" 0 0',
            "EndSection", ""])

    def _video_ram_needed(self):
        screen_w, screen_h = self.screen_size
        return screen_w * screen_h * 4 // 1024 + 1024

    def xrandr_modes(self):
        """[(mode name, timings)] of this layout's sizes, for `xrandr --newmode`."""
        sizes = sorted({(m.width, m.height) for m in self.monitors})
        return [mode_line(w, h) for w, h in sizes]

    def xrandr_arguments(self, outputs_on=DUMMY_OUTPUTS):
        """One xrandr command line that sets the X screen to this layout from any other: the
        screen's size, every monitor's output with its mode and place, every other output
        among the first `outputs_on` off."""
        screen_w, screen_h = self.screen_size
        args = ["--fb", f"{screen_w}x{screen_h}"]
        for output, monitor in self.outputs():
            x, y = self.to_x((monitor.left, monitor.top))
            args += ["--output", output, "--mode", mode_line(monitor.width, monitor.height)[0],
                     "--pos", f"{x}x{y}"]
            if output == "DUMMY0":
                args.append("--primary")
        for i in range(len(self.monitors), outputs_on):
            args += ["--output", f"DUMMY{i}", "--off"]
        return args

    def gtk_workareas(self):
        """The value of the root window's _GTK_WORKAREAS_D0, from which Wine takes the work
        areas: x, y, width, height of each monitor's work area in X coordinates; None when no
        monitor has a strip."""
        if not any(m.strip for m in self.monitors):
            return None
        values = []
        for monitor in self.monitors:
            left, top, right, bottom = self.rect_to_x(monitor.work)
            values += [left, top, right - left, bottom - top]
        return ",".join(str(v) for v in values)


def expected_capture(picture, layout, bounds, clip=None):
    """The image a capture of `bounds` must give from a picture of the whole X screen: each
    pixel where its point lies on a monitor (and inside `clip`, when given) shows the picture
    there, every other pixel is black."""
    out_w, out_h = width(bounds), height(bounds)
    data = bytearray(out_w * out_h * 3)
    box = layout.virtual_screen
    for piece in layout.pieces(clip or bounds):
        piece = intersect(piece, bounds)
        if piece is None:
            continue
        span = width(piece) * 3
        for y in range(piece[1], piece[3]):
            source = ((y - box[1]) * picture.width + piece[0] - box[0]) * 3
            target = ((y - bounds[1]) * out_w + piece[0] - bounds[0]) * 3
            data[target:target + span] = picture.data[source:source + span]
    return Image(out_w, out_h, bytes(data))
