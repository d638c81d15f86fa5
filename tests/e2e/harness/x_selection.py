"""The X clipboard read as a program on the X side reads it, every read bounded.

`xclip -o` asks the selection's owner for a target and waits, with no limit of its own, for the
owner to answer: an owner that never answers holds the test for as long as the command may run.
Here each read has a limit of its own, and a read that reaches it fails with what was waited for:
the target, the owner's window, the process that made it (through the X-Resource extension, with
libXRes where it is installed) and the state of that process's threads, so that a failure on a
loaded machine tells which program did not answer (Wine's clipboard thread in the desktop
process, which answers for every Windows program, or an X program such as another xclip).
"""

import ctypes
import ctypes.util
from pathlib import Path

from . import processes
from .waits import WaitTimeout, scaled

# How long one read may wait for the owner's answer. An owner that answers at all answers within
# a fraction of a second; a read that is only slow on a loaded machine still fits.
READ_SECONDS = 20
# XResClientIdSpec.mask: the client's process id.
_XRES_CLIENT_ID_PID_MASK = 2


class _ClientIdSpec(ctypes.Structure):
    _fields_ = [("client", ctypes.c_ulong), ("mask", ctypes.c_uint)]


class _ClientIdValue(ctypes.Structure):
    _fields_ = [("id", _ClientIdSpec), ("length", ctypes.c_long), ("value", ctypes.c_void_p)]


def _library(name, soname):
    try:
        return ctypes.CDLL(ctypes.util.find_library(name) or soname)
    except OSError:
        return None


def selection_owner(display, selection="CLIPBOARD"):
    """(window, pid) of the selection's owner on the display: window 0 when nobody owns it, pid
    None when it cannot be told."""
    x11 = _library("X11", "libX11.so.6")
    if x11 is None:
        return 0, None
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return 0, None
    try:
        owner = x11.XGetSelectionOwner(connection, x11.XInternAtom(connection,
                                                                   selection.encode(), 0))
        return owner, (_client_pid(connection, owner) if owner else None)
    finally:
        x11.XCloseDisplay(connection)


def _client_pid(connection, window):
    xres = _library("XRes", "libXRes.so.1")
    if xres is None:
        return None
    xres.XResQueryClientIds.argtypes = [ctypes.c_void_p, ctypes.c_long,
                                        ctypes.POINTER(_ClientIdSpec),
                                        ctypes.POINTER(ctypes.c_long),
                                        ctypes.POINTER(ctypes.POINTER(_ClientIdValue))]
    wanted = _ClientIdSpec(window, _XRES_CLIENT_ID_PID_MASK)
    count = ctypes.c_long(0)
    values = ctypes.POINTER(_ClientIdValue)()
    if xres.XResQueryClientIds(connection, 1, ctypes.byref(wanted), ctypes.byref(count),
                               ctypes.byref(values)) != 0:
        return None
    pid = None
    for i in range(count.value):
        value = values[i]
        if value.id.mask & _XRES_CLIENT_ID_PID_MASK and value.length == 4 and value.value:
            pid = ctypes.cast(value.value, ctypes.POINTER(ctypes.c_uint32))[0]
    if count.value:
        xres.XResClientIdsDestroy.argtypes = [ctypes.c_long, ctypes.POINTER(_ClientIdValue)]
        xres.XResClientIdsDestroy(count, values)
    return pid


def _threads(pid):
    """'name state wait-channel' of each thread of the process."""
    lines = []
    for task in sorted(Path(f"/proc/{pid}/task").glob("*"), key=lambda p: int(p.name)):
        try:
            stat = (task / "stat").read_text(errors="replace")
            name = (task / "comm").read_text(errors="replace").strip()
            wchan = (task / "wchan").read_text(errors="replace").strip() or "-"
        except OSError:
            continue
        state = stat[stat.rfind(")") + 2 : stat.rfind(")") + 3]
        lines.append(f"{task.name} {name} {state} {wchan}")
    return lines


def describe_owner(display, selection="CLIPBOARD"):
    """Lines that say who owns the selection now and what its threads are doing."""
    window, pid = selection_owner(display, selection)
    if not window:
        return [f"{selection} has no owner now"]
    if pid is None:
        return [f"{selection} is owned by window {window:#x} of a process that cannot be told "
                "(no X-Resource library)"]
    return [f"{selection} is owned by window {window:#x} of process {pid}: "
            f"{' '.join(processes.args(pid)[:3]) or '(gone)'}",
            "its threads (id, name, state, waiting in):", *_threads(pid)]


def read_selection(session, target=None, selection="clipboard", seconds=READ_SECONDS):
    """The selection's content as the target (text when None) asks for it: the bytes, or None
    when the owner refused it or there is none. Raises WaitTimeout, with who owns the selection,
    when the owner does not answer in time."""
    command = ["xclip", "-selection", selection, "-o"] + (["-t", target] if target else [])
    try:
        result = session.run(command, timeout=seconds)
    except WaitTimeout:
        lines = describe_owner(session.display, selection.upper())
        raise WaitTimeout(f"`{' '.join(command)}` waited {scaled(seconds):g} s for the owner of the "
                          f"{selection} to answer a request for {target or 'its text'}:" +
                          "".join("\n  " + line for line in lines)) from None
    return result.stdout if result.returncode == 0 else None
