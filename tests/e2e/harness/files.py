"""Files as the program sees them and as the tests see them: Windows paths of the prefix and
their Unix paths, and waiting until a folder holds the files a test expects."""

import re
from pathlib import Path

from .waits import wait_for


def windows_to_unix(windows_path, prefix):
    """C:\\a\\b -> <prefix>/drive_c/a/b; Z:\\a -> /a (Wine maps Z: to the Unix root)."""
    m = re.match(r"^([A-Za-z]):[\\/]?(.*)$", windows_path)
    if not m:
        raise ValueError(f"not an absolute Windows path: {windows_path!r}")
    drive, rest = m.group(1).lower(), m.group(2)
    parts = [p for p in re.split(r"[\\/]", rest) if p]
    if drive == "c":
        return Path(prefix, "drive_c", *parts)
    if drive == "z":
        return Path("/", *parts)
    raise ValueError(f"drive {drive.upper()}: is not mapped by the harness")


def unix_to_windows(unix_path, prefix):
    """The inverse of windows_to_unix: paths under <prefix>/drive_c get C:, the rest Z:."""
    path = Path(unix_path).resolve() if Path(unix_path).exists() else Path(unix_path).absolute()
    drive_c = Path(prefix, "drive_c").resolve()
    try:
        rest = path.relative_to(drive_c)
        return "C:\\" + "\\".join(rest.parts)
    except ValueError:
        return "Z:\\" + "\\".join(path.parts[1:])


def wait_for_files(folder, pattern="*", count=1, timeout=10.0):
    """Waits until `folder` holds at least `count` files matching the glob; returns them sorted.

    The program renames a shot to its name only once it is written, so a file that is there is
    whole.
    """
    folder = Path(folder)

    def ready():
        if not folder.is_dir():
            return None
        found = [path for path in sorted(folder.glob(pattern)) if path.is_file()]
        return found if len(found) >= count else None

    return wait_for(ready, timeout, 0.2, f"{count} file(s) {pattern} in {folder}")
