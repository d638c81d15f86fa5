"""Linux processes seen through /proc (their arguments, environment and whether they still
live) and ended by pid. Wine detaches its processes, so the harness finds them here rather than
by parentage."""

import os
import re
import signal
import subprocess
from pathlib import Path


def _read_proc(pid, name):
    try:
        return Path(f"/proc/{pid}/{name}").read_bytes()
    except OSError:
        return b""


def environment(pid):
    env = {}
    for item in _read_proc(pid, "environ").split(b"\0"):
        key, sep, value = item.partition(b"=")
        if sep:
            env[key.decode(errors="replace")] = value.decode(errors="replace")
    return env


def args(pid):
    return [a.decode(errors="replace") for a in _read_proc(pid, "cmdline").split(b"\0") if a]


def _is_zombie(pid):
    stat = _read_proc(pid, "stat").decode(errors="replace")
    # The state follows the command name, which is in parentheses and may contain spaces.
    return stat[stat.rfind(")") + 2 : stat.rfind(")") + 3] in ("Z", "X", "")


def alive(pid):
    return Path(f"/proc/{pid}").exists() and not _is_zombie(pid)


def windows_base_name(arg):
    """The file name of a Windows program path, lower case: C:\\x\\Mirelo.exe -> mirelo.exe."""
    return re.split(r"[\\/]", arg)[-1].lower()


def kill(pid, sig=signal.SIGKILL):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


def stop(process, timeout):
    """Asks a child (subprocess.Popen) to end with SIGTERM, and kills it when it has not ended
    within the timeout; waits for its end."""
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
