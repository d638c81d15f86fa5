"""A system tray that shows nothing, for a display without a desktop: it owns the X selection
_NET_SYSTEM_TRAY_S0, so that Wine hands each notification-area icon to it (as it would to a
desktop's panel) instead of showing its own tray window over the monitors, and it writes one
line "dock <window>" to its output for each icon that asks to be docked, which tells that a
program has added its icon. Nothing is embedded: the icons stay unmapped.

    python3 tray_owner.py        (DISPLAY names the display; it runs until it is ended)

The first line of output is "owner <window>" once the selection is held.
"""

import ctypes
import select
import sys

CLIENT_MESSAGE = 33
SYSTEM_TRAY_REQUEST_DOCK = 0
CURRENT_TIME = 0


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


def main():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_ulong]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("tray_owner: cannot open the display")
    root = x11.XDefaultRootWindow(display)
    selection = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)
    opcode = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_OPCODE", 0)
    window = x11.XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0)
    x11.XSetSelectionOwner(display, selection, window, CURRENT_TIME)
    if x11.XGetSelectionOwner(display, selection) != window:
        sys.exit("tray_owner: another program owns the system tray")
    print(f"owner {window:#x}", flush=True)
    connection = x11.XConnectionNumber(display)
    event = XEvent()
    while True:
        x11.XFlush(display)
        if not x11.XPending(display):
            select.select([connection], [], [])
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            message = event.xclient
            if (event.type == CLIENT_MESSAGE and message.message_type == opcode and
                    message.l[1] == SYSTEM_TRAY_REQUEST_DOCK):
                print(f"dock {message.l[2] & 0xFFFFFFFF:#x}", flush=True)


if __name__ == "__main__":
    main()
