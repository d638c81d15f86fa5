#!/usr/bin/env python3
"""Checks that the includes between the program's folders run one way.

The way of a shot is capture/ (screen to image), encode/ (image to bytes) and shots/ (bytes to a
whole file under its name). encode/ and shots/ stand below everything else: they include none of
the folders above them, and between the two of them at most one direction is used. The tray's
files take the settings from the frame, never from the application object. The portable core
(every source without _win in its name) includes neither <windows.h> nor a Windows-layer header.

    tools/check_layers.py [ROOT]     exit status 0 when every rule holds; each break is printed
"""
import pathlib
import re
import sys

SUBSYSTEMS = ("app", "capture", "encode", "shots", "hotkey", "tray", "overlay", "dialogs")
ABOVE_ENCODE_AND_SHOTS = ("capture", "tray", "app", "dialogs", "overlay", "hotkey")
LOWER = ("encode", "shots")
TRAY_MAY_NOT_INCLUDE = "app/mirelo_app_win.h"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def includes(path):
    """(kind, name) of every include of the file; kind is '<' or '"'."""
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def breaks(root):
    found = []
    uses = {folder: set() for folder in LOWER}  # which of the lower folders each one includes
    for folder in SUBSYSTEMS:
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            where = path.relative_to(root).as_posix()
            portable = "_win" not in path.stem
            for kind, name in includes(path):
                top = name.split("/", 1)[0] if "/" in name else ""
                if folder in LOWER and top in ABOVE_ENCODE_AND_SHOTS:
                    found.append(f"{where}: {folder}/ may not include {name}")
                if folder in LOWER and top in LOWER and top != folder:
                    uses[folder].add(top)
                if folder == "tray" and name == TRAY_MAY_NOT_INCLUDE:
                    found.append(f"{where}: the tray takes its settings from the frame, not {name}")
                if portable and (name.lower() == "windows.h" or re.search(r"_win\.h$", name)):
                    found.append(f"{where}: the portable core may not include {name}")
    if all(uses[folder] for folder in LOWER):
        found.append("encode/ and shots/ include each other; only one may use the other")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = breaks(root.resolve())
    for line in found:
        print(line)
    print(f"{len(found)} include rules broken" if found else "every include rule holds")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
