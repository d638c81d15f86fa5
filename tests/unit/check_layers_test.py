#!/usr/bin/env python3
"""The include check finds each kind of break in a small tree, and passes a clean one."""
import pathlib
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import check_layers  # noqa: E402

CLEAN = {
    "capture/worker_win.cpp": '#include "encode/png_file_win.h"\n#include "shots/shot_file_win.h"\n',
    "encode/png_file_win.h": '#include <windows.h>\n#include "shots/shot_file_win.h"\n',
    "shots/shot_file_win.h": '#include <windows.h>\n#include "framework/unique_handle_win.h"\n',
    "shots/shot_names.h": "#include <string>\n",
    "tray/tray_menu_win.cpp": '#include "app/settings_host_win.h"\n',
}

# (file, text it gets, what the report names)
BREAKS = [
    ("encode/png_writer.cpp", '#include "capture/bmdc_win.h"\n', "capture/bmdc_win.h"),
    ("shots/save_folder_win.cpp", '#include "tray/main_frame_win.h"\n', "tray/main_frame_win.h"),
    ("shots/shot_names.cpp", '#include "app/settings.h"\n', "app/settings.h"),
    ("encode/x.h", '  #  include "hotkey/held_key_loop.h"\n', "hotkey/held_key_loop.h"),
    ("shots/full_path.cpp", '#include "encode/byte_sink.h"\n', "include each other"),
    ("tray/tray_icon_win.cpp", '#include "app/mirelo_app_win.h"\n', "app/mirelo_app_win.h"),
    ("shots/join_path.cpp", "#include <windows.h>\n", "windows.h"),
    ("capture/rect.h", '#include "capture/rect_win.h"\n', "capture/rect_win.h"),
]


def tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder) / "clean"
        tree(root, CLEAN)
        if check_layers.breaks(root):
            failures.append(f"the clean tree is reported: {check_layers.breaks(root)}")
    for name, text, named in BREAKS:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            tree(root, {**CLEAN, name: text})
            found = check_layers.breaks(root)
            if not any(named in line for line in found):
                failures.append(f"{name} with {text.strip()!r}: not reported ({found})")
    for line in failures:
        print(line)
    print(f"{len(BREAKS) + 1 - len(failures)} of {len(BREAKS) + 1} trees judged right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
